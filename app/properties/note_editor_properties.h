#pragma once

#include "editor/note_editor_state.h"
#include "properties/note_editor_properties_services.h"
#include "ui_kit/app_icons.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace mirt::spaces {
class TagInputWidget;
}
namespace mirt::ui_kit {
template <typename T> class AppAnchoredDropdownField;
}

namespace mirt::properties {

class NoteMetaSection;

// The Properties tab: the note's space, tags, front matter, times and character count, kept
// in step with the note editor's state. A note in the trash is shown read-only.
class NoteEditorProperties final : public QWidget {
    Q_OBJECT
public:
    explicit NoteEditorProperties(NoteEditorPropertiesServices services, QWidget* parent = nullptr);

    // The number the Character count row shows: UTF-16 code units of the text as typed.
    [[nodiscard]] static int characterCount(const QString& content) { return static_cast<int>(content.size()); }
    [[nodiscard]] static QString characterCountText(int count);

    [[nodiscard]] NoteMetaSection* metaSection() const { return m_meta; }
    [[nodiscard]] spaces::TagInputWidget* tagInput() const { return m_tags; }
    [[nodiscard]] ui_kit::AppAnchoredDropdownField<QString>* spaceField() const { return m_spaceField; }
    [[nodiscard]] QWidget* spaceRow() const { return m_spaceRow; }
    // The value label of a time row or of the count; null when the row is not shown.
    [[nodiscard]] QLabel* createdValue() const;
    [[nodiscard]] QLabel* updatedValue() const;
    [[nodiscard]] QLabel* deletedValue() const;
    [[nodiscard]] QLabel* characterCountValue() const { return m_countValue; }

    // Chooses a space as the dropdown would; throws for an id the loaded list does not have.
    void chooseSpace(const QString& entryId);

private:
    struct InfoRow {
        QWidget* row = nullptr;
        QLabel* value = nullptr;
    };

    void refresh();
    void refreshSpaceRow();
    InfoRow addInfoRow(ui_kit::AppIcon icon, const char* en, const char* zh);
    [[nodiscard]] static QString tagHint();
    [[nodiscard]] bool isDeleted() const;
    [[nodiscard]] std::optional<QString> currentSpaceId() const;
    [[nodiscard]] std::optional<QString> openedNoteId() const;

    NoteEditorPropertiesServices m_services;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_spaceRow = nullptr;
    QVBoxLayout* m_spaceLayout = nullptr;
    QPointer<QWidget> m_spaceContent;
    ui_kit::AppAnchoredDropdownField<QString>* m_spaceField = nullptr;
    QString m_spaceSignature;
    spaces::TagInputWidget* m_tags = nullptr;
    QWidget* m_metaHost = nullptr;
    NoteMetaSection* m_meta = nullptr;
    InfoRow m_created;
    InfoRow m_updated;
    InfoRow m_deleted;
    QList<QWidget*> m_timeDividers;
    QLabel* m_countValue = nullptr;
};

} // namespace mirt::properties

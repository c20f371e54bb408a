#pragma once

#include "spaces/tag_catalog.h"
#include "spaces/tag_input_suggestions.h"
#include "spaces/tag_selector_tree_state.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace mirt::spaces {

class TagChip;
class TagInputFlowLayout;
class TagInputSuggestionsOverlay;
class TagInputTapGroup;

// The one place where tags are typed: the tags as chips in a wrapping row with a small field
// after them for a new tag. Enter, a comma, leaving the field or a suggestion adds the typed
// tag; a click on a chip's label edits it in place, its close mark removes it. Every addition
// and edit is checked against the user-tag rule, the other chips and the maximum; a refusal
// shows a short message at the bottom of the window. While a field has focus, the catalogue's
// most used or matching tags hang under it. Backspace in the empty new-tag field selects the
// last chip, and a second Backspace removes it; any other key lets the selection go. The editor owns no list: every change goes to
// `onChanged` and the caller answers with setTags().
class TagInputWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNewFieldWidth = 120;
    static constexpr int kEditFieldWidth = 160;
    static constexpr int kMessageMs = 2000;

    struct Options {
        QStringList tags;
        std::function<void(const QStringList&)> onChanged;
        int maxTags = 10;
        QString hintText;
        // False: read-only chips, no field, no editing, no suggestions.
        bool enabled = true;
        // The catalogue entry that feeds the suggestions.
        std::optional<QString> spaceId;
        bool isDeleted = false;
    };

    explicit TagInputWidget(Options options, QWidget* parent = nullptr);
    ~TagInputWidget() override;

    // The caller's rebuild: the new list (and possibly a new catalogue scope or limits).
    void setOptions(Options options);
    void setTags(const QStringList& tags);
    [[nodiscard]] const QStringList& tags() const { return m_options.tags; }
    [[nodiscard]] const Options& options() const { return m_options; }

    // Adds a valid pending text of the new-tag field (its checks and messages apply) and
    // answers true; otherwise changes nothing and answers false.
    bool flushPendingInput();
    // The trimmed pending text when it would become a tag; changes nothing.
    [[nodiscard]] std::optional<QString> peekPendingValidTag() const;

    [[nodiscard]] QLineEdit* newTagField() const { return m_newField; }
    [[nodiscard]] QLineEdit* editField() const { return m_editField; }
    [[nodiscard]] std::optional<int> editingIndex() const { return m_editingIndex; }
    [[nodiscard]] QList<TagChip*> chips() const;
    // Null until the suggestions were first shown.
    [[nodiscard]] TagInputSuggestionsOverlay* suggestions() const { return m_overlay.get(); }
    [[nodiscard]] bool isNewTagMarkedInvalid() const { return m_newInvalid; }
    // The chip a Backspace selected; none most of the time.
    [[nodiscard]] std::optional<int> selectedChip() const { return m_selectedChip; }
    [[nodiscard]] quintptr tapGroupId() const { return quintptr(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void addTag(const QString& text);
    void showMessage(const QString& text);
    void rebuildChips();
    void restyleFields();
    void setFieldText(QLineEdit* field, const QString& text);

    void onNewTextChanged();
    void onEditTextChanged();
    void submitNew();
    void submitEdit();
    void onNewFocusIn();
    void onNewFocusOut();
    void onEditFocusIn();
    void onEditFocusOut();
    bool handleFieldKey(QLineEdit* field, QKeyEvent* event);
    bool handleBackspaceOverChips(QKeyEvent* event);
    void selectChip(std::optional<int> index);
    void cancelPendingInput();

    void startEditingTag(int index);
    void commitTagEdit(int index);
    void finishTagEdit();
    void cancelTagEdit();
    void removeTagAt(int index);
    void placeEditCaretAtEnd();

    void handleSuggestionSelected(const TagInputSuggestion& suggestion);
    void applySuggestionToNew(const TagInputSuggestion& suggestion);
    void applySuggestionToEdit(const TagInputSuggestion& suggestion);
    void onSuggestionPointerInteract();
    void onSuggestionsDismissedByOutside();
    void onOutsidePress();
    void dismissSuggestions();
    void dismissSuggestionsByUser();

    // Shows the suggestions for `text` under `anchor`; answers whether they are open.
    bool ensureCatalogAndShow(QLineEdit* anchor, const QString& text);
    bool tryReopenSuggestions(QLineEdit* field);
    void syncSuggestionsOverlay(bool resetHighlight);
    [[nodiscard]] QLineEdit* fieldInUse() const;
    [[nodiscard]] bool suggestionsOpen() const;
    TagInputSuggestionsOverlay& overlay();

    void bindCatalog();
    void unbindCatalog();
    void onCatalogChanged();

    Options m_options;
    TagInputFlowLayout* m_flow = nullptr;
    QLineEdit* m_newField = nullptr;
    QLineEdit* m_editField = nullptr;
    QList<QPointer<TagChip>> m_chips;
    bool m_newInvalid = false;
    bool m_editInvalid = false;
    std::optional<int> m_editingIndex;
    std::optional<int> m_selectedChip;
    bool m_skipNextBlurNew = false;
    bool m_skipNextBlurEdit = false;
    bool m_caretToEndPending = false;
    bool m_dismissedByUser = false;
    bool m_settingText = false;
    QPointer<TagCatalogEntry> m_entry;
    QMetaObject::Connection m_entryConnection;
    TagSelectorTreeState m_index;
    std::unique_ptr<TagInputSuggestionsOverlay> m_overlay;
    std::unique_ptr<TagInputTapGroup> m_tapGroup;
};

} // namespace mirt::spaces

#pragma once

#include "core_bridge/exchange_records.h"
#include "platform/watch_handle.h"
#include "settings/exchange/exchange_form_frame.h"
#include "settings/exchange/exchange_result_card.h"
#include "spaces/space_list_state.h"
#include "spaces/tag_input_widget.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {
class SpaceListNotifier;
}

namespace mirt::ui_kit {
class SettingsSwitchListTile;
template <typename T> class AppAnchoredDropdownField;
} // namespace mirt::ui_kit

namespace mirt::settings {

class ExchangeMoreOptionsHeader;
class ExchangeSpaceNameField;
struct SettingsEnvironment;

// "Import notes": a zip archive, a folder of Markdown files or one Markdown file goes into the
// store through the core, with an id-conflict strategy and optionally a default space, tags
// added to every note and a tag path root. After an import the note list and the tag tree
// reload. Nothing of the form is kept beyond the page.
class ImportNotesSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxAppendTags = 10;

    ImportNotesSettingsScreen(platform::ProviderContainer& container, bool isInSettingsModal,
                              QWidget* parent = nullptr);
    ~ImportNotesSettingsScreen() override;

    // The options a run sends: commits what is typed into the shown tag inputs first.
    [[nodiscard]] core_bridge::ImportNotesOptions
    importOptions(const spaces::SpaceListWithCountOut& spaceList);
    [[nodiscard]] bool isConfigured() const;
    // "a/b/c.md" → "c.md" for a file, the whole path for a folder, "\" read as "/".
    [[nodiscard]] static QString sourceDisplayText(const QString& path, bool isFolder);
    // The success card's message when files had bytes that are not UTF-8 (the core replaced
    // them), naming the files the core named; none when every file was UTF-8.
    [[nodiscard]] static std::optional<QString>
    invalidUtf8Notice(const core_bridge::ImportNotesResult& result);

    QCoro::Task<void> runImport();
    QCoro::Task<void> chooseFile();
    QCoro::Task<void> chooseFolder();
    void resetForm();

    void setSource(const QString& path, bool isFolder);
    void setConflict(core_bridge::ImportNoteIdConflict conflict);
    void setDefaultSpaceToken(const QString& token);
    void setForceDir(bool force);
    void setAppendTags(const QStringList& tags);
    void setTagPathRoot(const QStringList& tags);
    void setExpanded(bool expanded);

    [[nodiscard]] bool isBusy() const { return m_frame->isBusy(); }
    [[nodiscard]] std::optional<QString> validationMessage() const
    {
        return m_frame->validationMessage();
    }
    [[nodiscard]] ExchangeResultCard* resultCard() const { return m_frame->resultCard(); }
    [[nodiscard]] ExchangeMoreOptionsHeader* moreOptionsHeader() const
    {
        return m_frame->moreOptionsHeader();
    }
    [[nodiscard]] QLabel* sourceLabel() const { return m_sourceText; }
    [[nodiscard]] QPushButton* chooseFileButton() const { return m_chooseFile; }
    [[nodiscard]] QPushButton* chooseFolderButton() const { return m_chooseFolder; }
    [[nodiscard]] ui_kit::AppAnchoredDropdownField<int>* conflictField() const
    {
        return m_conflictField;
    }
    // Null while the section is collapsed (the switch also while no default space is chosen).
    [[nodiscard]] ExchangeSpaceNameField* spaceField() const { return m_spaceField; }
    [[nodiscard]] ui_kit::SettingsSwitchListTile* forceDirSwitch() const { return m_forceSwitch; }
    [[nodiscard]] spaces::TagInputWidget* appendTagsInput() const { return m_appendInput; }
    [[nodiscard]] spaces::TagInputWidget* tagRootInput() const { return m_tagRootInput; }
    [[nodiscard]] QPushButton* runButton() const { return m_frame->runButton(); }
    [[nodiscard]] QPushButton* resetButton() const { return m_frame->resetButton(); }
    [[nodiscard]] bool forceDir() const { return m_forceDir; }
    [[nodiscard]] const QStringList& appendTags() const { return m_appendTags; }
    [[nodiscard]] const QStringList& tagPathRoot() const { return m_tagPathRoot; }

private:
    enum Help { helpSource, helpConflict, helpSpace, helpForce, helpAppend, helpRoot };

    void buildSection(QWidget* section, QVBoxLayout* column);
    void rebuildForceSwitch();
    void refreshBadge();
    void showResult(ExchangeResultTone tone, const QString& title,
                    const std::optional<QString>& message,
                    const std::optional<core_bridge::ImportNotesResult>& counts);
    [[nodiscard]] std::optional<QString> resolveTagPathRoot();
    [[nodiscard]] std::optional<QStringList> resolveAppendTags();

    platform::ProviderContainer& m_container;
    const SettingsEnvironment& m_environment;
    platform::WatchHandle<spaces::SpaceListNotifier> m_spaceList;

    std::optional<QString> m_sourcePath;
    bool m_sourceIsFolder = false;
    QStringList m_tagPathRoot;
    QStringList m_appendTags;
    QString m_spaceToken;
    bool m_forceDir = false;
    core_bridge::ImportNoteIdConflict m_conflict = core_bridge::ImportNoteIdConflict::skip;

    ExchangeFormFrame* m_frame = nullptr;
    QLabel* m_sourceText = nullptr;
    QPushButton* m_chooseFile = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    ui_kit::AppAnchoredDropdownField<int>* m_conflictField = nullptr;
    ExchangeSpaceNameField* m_spaceField = nullptr;
    QVBoxLayout* m_forceSlot = nullptr;
    ui_kit::SettingsSwitchListTile* m_forceSwitch = nullptr;
    QPointer<spaces::TagInputWidget> m_appendInput;
    QPointer<spaces::TagInputWidget> m_tagRootInput;
};

} // namespace mirt::settings

/*
 * Builds and runs the form that brings a zip archive, a folder or one Markdown file into the note
 * store. The form's values live in members, not in widgets: the setters write the member and then
 * the widget if it exists, so the collapsible section can go away and be rebuilt from them. A run
 * checks the source, waits for the space list, turns the form into options, stores pending edits
 * of the open note, calls the core and shows a result card. It then starts a reload of list and
 * tag tree that does not depend on the page. Coroutines here can outlast the page, so they test a
 * QPointer after an await before touching members.
 */
#include "settings/exchange/import_notes_settings_screen.h"

#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "editor/note_editor_providers.h"
#include "notes/note_list_notifier.h"
#include "platform/file_dialogs.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "settings/exchange/exchange_form_frame.h"
#include "settings/exchange/exchange_icons.h"
#include "settings/exchange/exchange_more_options_header.h"
#include "settings/exchange/exchange_space_name_field.h"
#include "settings/exchange/exchange_space_tokens.h"
#include "settings/settings_environment.h"
#include "spaces/app_space_dropdown_entries.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_list_notifier.h"
#include "spaces/tag_catalog.h"
#include "spaces/tag_input_widget.h"
#include "spaces/tag_tree_controller.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/settings/settings_field_label.h"
#include "ui_kit/settings/settings_switch_list_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::settings {

MIRT_LOGGING_CATEGORY(lcImportNotes, "mirt.settings.exchange.import")

namespace {

using core_bridge::ImportNoteIdConflict;
using spaces::AppSpaceDropdownEntries;

QString importSpaceHelp()
{
    return platform::localized(
        "When METABLOCK has no valid space or a fallback is needed, imported notes go here; "
        "choose Not specified to follow METABLOCK and system rules.",
        "当 METABLOCK 未给出有效空间或需回退时，将笔记归入此处；选「未指定」则按 METABLOCK "
        "与系统规则。");
}

QString importForceHelp()
{
    return platform::localized(
        "When enabled, always use the Default space above and ignore METABLOCK dir.",
        "开启后一律使用上方「默认空间」解析结果，不再读取 METABLOCK 的 dir。");
}

// The list and the tag tree follow an import, and the open note when the import wrote over
// notes; the page may be gone by then, the holders not.
QCoro::Task<void> refreshAfterImport(QPointer<platform::ProviderContainer> container,
                                     bool overwrote)
{
    // The pointer is taken by value, so the coroutine keeps its own copy, and it turns null when
    // the container is destroyed. Any await may give that a chance to happen, hence the same test
    // again before each later read.
    if (!container)
        co_return;
    // Stands outside the try and before the first await, so a reload that fails below cannot keep
    // it from happening.
    spaces::TagCatalog::invalidate(std::nullopt);
    try {
        // Only an editor holder that already exists is reloaded; with none there is no open note
        // to bring up to date.
        if (overwrote && container->exists(editor::noteEditorProvider))
            (void)co_await container->read(editor::noteEditorProvider).reloadCurrentNote();
        if (!container)
            co_return;
        // Read after the editor's reload and copied, so the list is refreshed with the filter in
        // force now, not the one from when the import began.
        const spaces::FilterState filter = container->read(spaces::filterStateProvider).state();
        co_await container->read(notes::noteListProvider).refresh(filter);
        if (!container)
            co_return;
        co_await container->read(spaces::tagTreeControllerProvider).refresh();
    } catch (...) {
        // runImport drops the task, so no caller would ever receive an exception; it ends here in
        // the log. A throw also skips the steps after it: when the list refresh fails, the tag
        // tree is not refreshed.
        platform::Logging::logFailure(lcImportNotes(),
                                      QStringLiteral("Refresh after import failed:"),
                                      std::current_exception());
    }
}

} // namespace

// Lays the form out from top to bottom: source, conflict strategy, optional section, action row.
// The space token starts as the "unset" marker and not as an empty string, because isConfigured
// and rebuildForceSwitch compare against exactly that marker.
ImportNotesSettingsScreen::ImportNotesSettingsScreen(platform::ProviderContainer& container,
                                                     bool isInSettingsModal, QWidget* parent)
    : QWidget(parent), m_container(container),
      m_environment(container.read(settingsEnvironmentProvider)),
      m_spaceList(container.watch(spaces::spaceListNotifierProvider)),
      m_spaceToken(QString::fromLatin1(AppSpaceDropdownEntries::kExchangeImportUnset))
{
    setObjectName(QStringLiteral("ImportNotesSettingsScreen"));
    // Comes before the rest because the parent widget, the column, the labels and the help texts
    // below are all taken from the frame.
    m_frame = ExchangeFormFrame::fill(this, platform::localized("Import notes", "导入笔记"),
                                      isInSettingsModal, m_environment.popRoute);
    QWidget* form = m_frame->form();
    QVBoxLayout* column = m_frame->formColumn();
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);

    // Source.
    auto* source = new QWidget(form);
    auto* sourceColumn = new QVBoxLayout(source);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    sourceColumn->setSpacing(8);
    m_sourceText = new QLabel(source);
    m_sourceText->setObjectName(QStringLiteral("ImportSourceText"));
    m_sourceText->setWordWrap(true);
    m_sourceText->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    m_sourceText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sourceColumn->addWidget(m_sourceText);
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(12);
    m_chooseFile = new QPushButton(platform::localized("Choose file", "选择文件"), source);
    m_chooseFile->setObjectName(QStringLiteral("ImportChooseFile"));
    m_chooseFolder = new QPushButton(platform::localized("Choose folder", "选择文件夹"), source);
    m_chooseFolder->setObjectName(QStringLiteral("ImportChooseFolder"));
    pickers->addWidget(m_chooseFile);
    pickers->addWidget(m_chooseFolder);
    pickers->addStretch(1);
    sourceColumn->addLayout(pickers);
    // The returned task is dropped on purpose: a QCoro task starts at the call and runs on without
    // its handle. chooseFile and chooseFolder therefore check for themselves whether the page
    // still exists.
    connect(m_chooseFile, &QPushButton::clicked, this, [this] { (void)chooseFile(); });
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] { (void)chooseFolder(); });
    column->addWidget(ExchangeFormFrame::fieldBlock(
        m_frame->fieldLabel(platform::localized("Choose import source", "选择导入来源"), helpSource,
                            true),
        source,
        m_frame->help(
            helpSource,
            platform::localized(
                "Supports zip archives, a folder of markdown files, or a single .md file.",
                "支持 zip 压缩包、文件夹（递归导入其中全部 .md）或单个 markdown（.md）文件。"),
            form),
        form));

    // Conflict strategy; the dropdown's values are the wire numbers.
    m_conflictField = new ui_kit::AppAnchoredDropdownField<int>(form);
    m_conflictField->setObjectName(QStringLiteral("ImportConflictDropdown"));
    // The field works on int, so the enumerators are cast here and cast back in the change
    // callback. Offer only values of ImportNoteIdConflict, since the cast back checks nothing.
    m_conflictField->setEntries({{int(ImportNoteIdConflict::skip),
                                  platform::localized("Skip existing notes", "跳过已存在笔记")},
                                 {int(ImportNoteIdConflict::overwrite),
                                  platform::localized("Overwrite local notes", "覆盖本地已有笔记")},
                                 {int(ImportNoteIdConflict::newCopy),
                                  platform::localized("Import as new copy", "导入为新副本")}});
    m_conflictField->setValue(int(m_conflict));
    // A choice by the user takes the same way as a call from code: setConflict stores it and
    // writes it back to the field.
    m_conflictField->setOnChanged(
        [this](const int& value) { setConflict(ImportNoteIdConflict(value)); });
    column->addWidget(ExchangeFormFrame::fieldBlock(
        m_frame->fieldLabel(platform::localized("ID conflict strategy", "ID 冲突策略"),
                            helpConflict),
        m_conflictField,
        m_frame->help(
            helpConflict,
            platform::localized(
                "Defines how to handle note ID conflicts between imported data and local notes.",
                "当导入文件中的笔记 ID 与本地冲突时，按此策略处理。"),
            form),
        form));

    // The first callback builds the section's widgets from the members, the second forgets them
    // when the section is closed. Anything that uses these widgets has to expect null.
    m_frame->addMoreOptions(
        [this](QWidget* section, QVBoxLayout* sectionColumn) {
            buildSection(section, sectionColumn);
        },
        [this] {
            // The space field, the slot and the switch are raw pointers that nothing else would
            // reset, and the setters test them before use. The two tag inputs are QPointers, but
            // clearing them here stops their use at once instead of when the widgets are finally
            // deleted.
            m_spaceField = nullptr;
            m_forceSlot = nullptr;
            m_forceSwitch = nullptr;
            m_appendInput = nullptr;
            m_tagRootInput = nullptr;
        });
    // Two help texts need work from this page: the space field shows its own, and the switch takes
    // its help text as a constructor argument, so it has to be built anew to show or hide it.
    m_frame->setOnHelpToggled([this](int which, bool shown) {
        if (which == helpSpace && m_spaceField != nullptr)
            m_spaceField->setHelpShown(shown);
        if (which == helpForce)
            rebuildForceSwitch();
    });
    m_frame->addActionRow(
        platform::localized("Run import", "开始导入"), ExchangeIcons::Kind::upload,
        [this] { (void)runImport(); }, [this] { resetForm(); });
    // Puts the "nothing selected" text into the label and the first state into the badge. Both
    // calls reach widgets made above, so they stay at the end.
    setSource(QString(), false);
    refreshBadge();
}

ImportNotesSettingsScreen::~ImportNotesSettingsScreen() = default;

QString ImportNotesSettingsScreen::sourceDisplayText(const QString& path, bool isFolder)
{
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (isFolder)
        return normal;
    // For "C:\notes\a.md" the last slash is at index 8 after the replacement, so mid(9) gives
    // "a.md". A bare "a.md" has no slash: lastIndexOf gives -1, and mid(0) returns the whole name.
    return normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

void ImportNotesSettingsScreen::setSource(const QString& path, bool isFolder)
{
    // An empty path means "no source": isFolder is ignored and the member becomes nullopt, which
    // runImport refuses to start with.
    if (path.isEmpty()) {
        m_sourcePath.reset();
        m_sourceIsFolder = false;
        m_sourceText->setText(
            platform::localized("No import source selected yet", "尚未选择导入来源"));
        m_sourceText->setToolTip(QString());
        return;
    }
    m_sourcePath = path;
    m_sourceIsFolder = isFolder;
    m_sourceText->setText(sourceDisplayText(path, isFolder));
    // The label shows only the name of a file, so the tooltip is where its full path can be read.
    m_sourceText->setToolTip(path);
}

QCoro::Task<void> ImportNotesSettingsScreen::chooseFile()
{
    // The page may be closed while the dialog is open. self is tested first after the await,
    // before any member is used.
    QPointer<ImportNotesSettingsScreen> self(this);
    platform::FileDialogs& dialogs = m_container.read(ui_kit::fileDialogsProvider);
    const std::optional<QString> path =
        co_await dialogs.openFile(platform::localized("Choose import source", "选择导入来源"),
                                  {QStringLiteral("zip"), QStringLiteral("md")});
    // A dialog that returns no path, or an empty one, leaves the earlier source as it was.
    if (!self || !path || path->isEmpty())
        co_return;
    setSource(*path, false);
    // A refused run leaves a message asking for a source; now that there is one, the message goes.
    m_frame->setValidation(std::nullopt);
}

// Works like chooseFile, but marks the source as a folder, so that the label shows the whole path
// and not just its last part.
QCoro::Task<void> ImportNotesSettingsScreen::chooseFolder()
{
    QPointer<ImportNotesSettingsScreen> self(this);
    platform::FileDialogs& dialogs = m_container.read(ui_kit::fileDialogsProvider);
    const std::optional<QString> path =
        co_await dialogs.chooseFolder(platform::localized("Choose import source", "选择导入来源"));
    if (!self || !path || path->isEmpty())
        co_return;
    setSource(*path, true);
    m_frame->setValidation(std::nullopt);
}

void ImportNotesSettingsScreen::setExpanded(bool expanded)
{
    m_frame->setExpanded(expanded);
}

// Runs with the form's values already in the members and hands them to new widgets, so what was
// entered before the section was closed shows again when it is opened.
void ImportNotesSettingsScreen::buildSection(QWidget* section, QVBoxLayout* column)
{
    // Default space, and 12 pixels under it the switch while a default space is chosen.
    auto* space = new QWidget(section);
    auto* spaceColumn = new QVBoxLayout(space);
    spaceColumn->setContentsMargins(0, 0, 0, 0);
    spaceColumn->setSpacing(12);
    ExchangeSpaceNameField::Options spaceOptions;
    spaceOptions.mode = spaces::ExchangeSpaceFieldMode::importDefault;
    spaceOptions.token = m_spaceToken;
    spaceOptions.onChanged = [this](const QString& token) { setDefaultSpaceToken(token); };
    spaceOptions.label = platform::localized("Default space", "默认空间");
    spaceOptions.helpText = importSpaceHelp();
    spaceOptions.helpShown = m_frame->isHelpShown(helpSpace);
    spaceOptions.onHelpToggle = [this] { m_frame->toggleHelp(helpSpace); };
    m_spaceField = new ExchangeSpaceNameField(*m_spaceList, spaceOptions, space);
    spaceColumn->addWidget(m_spaceField);
    // An empty place that holds at most one switch, so that rebuildForceSwitch can take it out and
    // put it back without touching the widgets around it.
    m_forceSlot = new QVBoxLayout;
    m_forceSlot->setContentsMargins(0, 0, 0, 0);
    spaceColumn->addLayout(m_forceSlot);
    column->addWidget(space);
    // Has to come after the slot is nested in the layout of space: the switch takes its parent
    // from m_forceSlot->parentWidget(), which is null for a layout that belongs to no widget.
    rebuildForceSwitch();

    spaces::TagInputWidget::Options appendOptions;
    appendOptions.tags = m_appendTags;
    appendOptions.maxTags = kMaxAppendTags;
    appendOptions.hintText = ExchangeFormFrame::tagHint();
    // The space of the current list filter, read once while the section is built; rootOptions
    // below takes it over.
    appendOptions.spaceId = m_container.read(spaces::filterStateProvider).state().spaceId;
    appendOptions.onChanged = [this](const QStringList& tags) { setAppendTags(tags); };
    m_appendInput = new spaces::TagInputWidget(appendOptions, section);
    m_appendInput->setObjectName(QStringLiteral("ImportAppendTagsInput"));
    column->addWidget(ExchangeFormFrame::fieldBlock(
        m_frame->fieldLabel(platform::localized("Append tags", "追加标签"), helpAppend),
        m_appendInput,
        m_frame->help(helpAppend,
                      platform::localized("Append these tags to every imported note without "
                                          "removing existing tags.",
                                          "为所有导入笔记统一追加这些标签，不会移除原有标签。"),
                      section),
        section));

    // The copy carries over the hint, the space id and the tag limit. Both tags and onChanged must
    // be replaced: with the old callback, typing in the root field would change the appended tags.
    spaces::TagInputWidget::Options rootOptions = appendOptions;
    rootOptions.tags = m_tagPathRoot;
    rootOptions.onChanged = [this](const QStringList& tags) { setTagPathRoot(tags); };
    m_tagRootInput = m_frame->addTagPathRootField(column, section, rootOptions, helpRoot);
    m_tagRootInput->setObjectName(QStringLiteral("ImportTagRootInput"));
}

// Throws the present switch away and makes a new one from the token, m_forceDir and the help
// state. It is called when the section is built, when the default space changes and when the
// switch's help is toggled; while the section is closed there is no slot and nothing to do.
void ImportNotesSettingsScreen::rebuildForceSwitch()
{
    if (m_forceSlot == nullptr)
        return;
    if (m_forceSwitch != nullptr) {
        // The click that leads here can come from the info button inside this very switch, so
        // deleting it at once would destroy a widget whose handler is still running. Hiding it
        // makes it vanish now, and deleteLater frees it once control is back in the event loop.
        m_forceSwitch->hide();
        m_forceSwitch->deleteLater();
        m_forceSwitch = nullptr;
    }
    // Without a default space there is nothing to force, so the slot stays empty.
    if (m_spaceToken == QLatin1String(AppSpaceDropdownEntries::kExchangeImportUnset))
        return;
    m_forceSwitch = new ui_kit::SettingsSwitchListTile(
        platform::localized("Ignore space in METABLOCK", "忽略 METABLOCK 中的空间"),
        m_frame->isHelpShown(helpForce) ? std::optional<QString>(importForceHelp()) : std::nullopt,
        m_forceDir, [this](bool value) { setForceDir(value); }, m_forceSlot->parentWidget());
    m_forceSwitch->setObjectName(QStringLiteral("ImportForceDirSwitch"));
    // The row's title is the field's label: it gets the same info button as the others.
    QLabel* title = m_forceSwitch->titleLabel();
    // Puts a row with title and info button where the title stood. The index is taken before
    // removeWidget, because afterwards the title is no longer in the layout to be found. If the
    // title sits in another kind of layout, the switch is shown without the button.
    if (auto* texts = qobject_cast<QVBoxLayout*>(title->parentWidget()->layout())) {
        const int at = texts->indexOf(title);
        texts->removeWidget(title);
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        line->addWidget(title);
        auto* info = new QToolButton(title->parentWidget());
        info->setObjectName(QStringLiteral("ImportForceDirInfo"));
        info->setAutoRaise(true);
        info->setCursor(Qt::PointingHandCursor);
        // The button has only an icon, so the title serves as its tooltip and as its name for
        // screen readers.
        info->setToolTip(title->text());
        info->setAccessibleName(title->text());
        QColor color = ui_kit::AppThemeNotifier::of(this).scheme.onSurfaceVariant;
        color.setAlphaF(0.75f);
        info->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::info, color, 16));
        info->setIconSize(QSize(16, 16));
        connect(info, &QToolButton::clicked, this, [this] { m_frame->toggleHelp(helpForce); });
        line->addWidget(info, 0, Qt::AlignVCenter);
        line->addStretch(1);
        texts->insertLayout(at, line);
    }
    m_forceSlot->addWidget(m_forceSwitch);
    // Qt does not show a child by itself when it is created under a parent that is already
    // visible, which is the case when the switch is rebuilt in an open section.
    m_forceSwitch->show();
}

// Does not refresh the badge: the strategy lies outside "More options" and isConfigured does not
// look at it.
void ImportNotesSettingsScreen::setConflict(ImportNoteIdConflict conflict)
{
    m_conflict = conflict;
    m_conflictField->setValue(int(conflict));
}

// m_forceDir has to be settled before the last two calls, since the new switch and the badge both
// read it. The rebuild makes the switch appear with the first chosen space and disappear again
// with "Not specified".
void ImportNotesSettingsScreen::setDefaultSpaceToken(const QString& token)
{
    m_spaceToken = token;
    // "Not specified" also turns the ignore switch off.
    if (token == QLatin1String(AppSpaceDropdownEntries::kExchangeImportUnset))
        m_forceDir = false;
    if (m_spaceField != nullptr)
        m_spaceField->setToken(token);
    rebuildForceSwitch();
    refreshBadge();
}

// Without a switch on the page only the member changes, and the next rebuildForceSwitch starts
// from it.
void ImportNotesSettingsScreen::setForceDir(bool force)
{
    m_forceDir = force;
    if (m_forceSwitch != nullptr)
        m_forceSwitch->setValue(force);
    refreshBadge();
}

// Called by the input's own change callback as well as from code. While the section is closed only
// the member is set, and buildSection passes it to the next input.
void ImportNotesSettingsScreen::setAppendTags(const QStringList& tags)
{
    m_appendTags = tags;
    if (m_appendInput)
        m_appendInput->setTags(tags);
    refreshBadge();
}

void ImportNotesSettingsScreen::setTagPathRoot(const QStringList& tags)
{
    m_tagPathRoot = tags;
    if (m_tagRootInput)
        m_tagRootInput->setTags(tags);
    refreshBadge();
}

// Counts only what "More options" contains, not the source or the conflict strategy. One appended
// tag is enough for true, even with no space chosen and the switch off.
bool ImportNotesSettingsScreen::isConfigured() const
{
    return m_spaceToken != QLatin1String(AppSpaceDropdownEntries::kExchangeImportUnset) ||
           m_forceDir || !m_appendTags.isEmpty() || !m_tagPathRoot.isEmpty();
}

void ImportNotesSettingsScreen::refreshBadge()
{
    m_frame->moreOptionsHeader()->setConfigured(isConfigured());
}

std::optional<QString> ImportNotesSettingsScreen::resolveTagPathRoot()
{
    // Only a shown input may hold typing that counts.
    if (m_tagRootInput)
        (void)m_tagRootInput->flushPendingInput();
    // Read only after the flush, because a tag committed there reaches m_tagPathRoot through the
    // input's callback. A committed tag wins over one still being typed, and only the first is
    // used, as a run has a single root.
    if (!m_tagPathRoot.isEmpty())
        return m_tagPathRoot.first();
    if (m_tagRootInput)
        return m_tagRootInput->peekPendingValidTag();
    return std::nullopt;
}

std::optional<QStringList> ImportNotesSettingsScreen::resolveAppendTags()
{
    if (m_appendInput)
        (void)m_appendInput->flushPendingInput();
    // A copy, so a tag that is still pending after the flush goes into this run without being
    // added to the form. With "a" and "b" committed, a pending "c" gives a, b, c, while a pending
    // "b" changes nothing.
    QStringList tags = m_appendTags;
    if (m_appendInput) {
        if (const std::optional<QString> pending = m_appendInput->peekPendingValidTag();
            pending && !tags.contains(*pending))
            tags.append(*pending);
    }
    if (tags.isEmpty())
        return std::nullopt;
    return tags;
}

// Not a plain read: the two resolve calls commit typed text, which can change the members and the
// badge. The space list is passed in so that the token is resolved against the list as loaded for
// this run.
core_bridge::ImportNotesOptions
ImportNotesSettingsScreen::importOptions(const spaces::SpaceListWithCountOut& spaceList)
{
    core_bridge::ImportNotesOptions options;
    options.defaultDir = ExchangeSpaceTokens::importDefaultDirFromToken(m_spaceToken, spaceList);
    // Forcing a default that no longer resolves (its space was deleted) would put every note
    // in the inbox; without a default the block's own space decides.
    options.forceDir = options.defaultDir
                           ? ExchangeSpaceTokens::importForceDirFromState(m_forceDir, m_spaceToken)
                           : std::nullopt;
    options.tagPathRoot = resolveTagPathRoot();
    options.conflict = m_conflict;
    if (const std::optional<QStringList> tags = resolveAppendTags())
        options.appendTags =
            core_bridge::CoreList<QString>(std::vector<QString>(tags->cbegin(), tags->cend()));
    return options;
}

// The count covers all such files, the names perhaps only some. With a count of 5 and the names
// a.md and b.md, the English text ends in ": a.md, b.md and 3 more"; without names it stops after
// "replaced".
std::optional<QString>
ImportNotesSettingsScreen::invalidUtf8Notice(const core_bridge::ImportNotesResult& result)
{
    const uint64_t count = result.invalidUtf8FileCount;
    if (count == 0)
        return std::nullopt;
    const std::vector<QString>& named = *result.invalidUtf8FileNames;
    const QStringList names(named.cbegin(), named.cend());
    QString text = count == 1
                       ? platform::localized("1 file had bytes that are not UTF-8; they were replaced",
                                             "1 个文件含有非 UTF-8 字节，已替换")
                       : platform::localized(QStringLiteral("%1 files had bytes that are not "
                                                            "UTF-8; they were replaced"),
                                             QStringLiteral("%1 个文件含有非 UTF-8 字节，已替换"))
                             .arg(count);
    // The names are added after the count has been filled in, and the arg call below works on its
    // own piece of text only. A file name that contains "%1" is therefore never taken for a
    // placeholder.
    if (!names.isEmpty())
        text += platform::localized(QStringLiteral(": "), QStringLiteral("：")) +
                names.join(platform::localized(QStringLiteral(", "), QStringLiteral("、")));
    // The core names only the first few.
    const auto namedCount = static_cast<uint64_t>(names.size());
    // Both numbers are unsigned, so the comparison also keeps the subtraction from wrapping
    // around, besides avoiding "and 0 more".
    if (namedCount > 0 && count > namedCount)
        text += platform::localized(QStringLiteral(" and %1 more"), QStringLiteral(" 等，另有 %1 个"))
                    .arg(count - namedCount);
    return text;
}

void ImportNotesSettingsScreen::showResult(
    ExchangeResultTone tone, const QString& title, const std::optional<QString>& message,
    const std::optional<core_bridge::ImportNotesResult>& counts)
{
    QList<ExchangeResultMetric> metrics;
    // Only a finished import passes counts; an error card gets an empty list of metrics.
    if (counts) {
        metrics = {
            {platform::localized("Added", "新增"), QString::number(counts->addedCount)},
            {platform::localized("Skipped", "跳过"), QString::number(counts->skippedCount)},
            {platform::localized("Overwritten", "覆盖"), QString::number(counts->overwrittenCount)},
            {platform::localized("Copies", "副本"), QString::number(counts->copyCount)}};
    }
    m_frame->showResult(tone, title, message, metrics);
}

void ImportNotesSettingsScreen::resetForm()
{
    if (m_frame->isBusy())
        return;
    setSource(QString(), false);
    // These members are cleared directly, not through their setters, so widgets of an open section
    // would still show the old values. Closing the section below drops those widgets, and the next
    // opening builds them from the cleared members.
    m_appendTags.clear();
    m_tagPathRoot.clear();
    m_spaceToken = QString::fromLatin1(AppSpaceDropdownEntries::kExchangeImportUnset);
    m_forceDir = false;
    setConflict(ImportNoteIdConflict::skip);
    m_frame->resetHelp();
    setExpanded(false);
    m_frame->clearMessages();
    // Needed because the direct assignments above bypass the setters that would have updated the
    // badge.
    refreshBadge();
}

QCoro::Task<void> ImportNotesSettingsScreen::runImport()
{
    // No await lies between this test and startRun, so a second click cannot slip in between them.
    if (m_frame->isBusy())
        co_return;
    if (!m_sourcePath || m_sourcePath->isEmpty()) {
        m_frame->refuseRun(
            platform::localized("Please choose a zip, folder, or markdown file first",
                                "请先选择 zip、文件夹或 markdown 文件"));
        co_return;
    }
    // self tells whether the page is still there after an await. The container has its own pointer
    // because the refresh at the end goes on without the page.
    QPointer<ImportNotesSettingsScreen> self(this);
    QPointer<platform::ProviderContainer> container(&m_container);
    m_frame->startRun();
    const QString failedTitle = platform::localized("Import failed", "导入失败");
    // Copied before the first await, so the run keeps its source even if the form gets another one
    // meanwhile.
    const QString sourcePath = *m_sourcePath;
    analytics::AnalyticsService& analytics = m_container.read(analytics::analyticsServiceProvider);
    try {
        const std::optional<spaces::SpaceListWithCountOut> spaceList =
            co_await ExchangeSpaceNameField::requireSpaceListReady(m_spaceList.get());
        if (!self)
            co_return;
        // Without the list the space token cannot be resolved, so the run ends before anything is
        // imported. This early return skips the setBusy at the end and has to release the form
        // itself.
        if (!spaceList) {
            showResult(ExchangeResultTone::error, failedTitle,
                       ExchangeSpaceNameField::spaceListNotReadyText(), std::nullopt);
            m_frame->setBusy(false);
            co_return;
        }
        const QString documents =
            m_environment.documentsRoot ? m_environment.documentsRoot() : QString();
        // Taken before the editor's flush and the import are awaited; changes to the form during
        // those waits do not reach this run.
        const core_bridge::ImportNotesOptions options = importOptions(*spaceList);
        // Edits of the open note still waiting for their save are stored first, so that the
        // chosen strategy decides over them as over any stored note.
        if (container && container->exists(editor::noteEditorProvider)) {
            (void)co_await container->read(editor::noteEditorProvider)
                .flushUnsavedBeforeSessionTransition();
            if (!self)
                co_return;
        }
        const core_bridge::ImportNotesResult counts =
            co_await core_bridge::coreApi().importNotes(documents, sourcePath, options);
        if (!self)
            co_return;
        showResult(ExchangeResultTone::success, platform::localized("Import completed", "导入成功"),
                   invalidUtf8Notice(counts), counts);
        // The card shows while the list and the tag tree reload.
        (void)refreshAfterImport(container, counts.overwrittenCount > 0);
    } catch (...) {
        // Failures of the list wait, the editor's flush and the core call all arrive here. The
        // page may have gone before the throw, so self is tested before the frame is used.
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        m_frame->showFailure(failure, failedTitle, lcImportNotes(),
                             QStringLiteral("Notes import failed:"), analytics,
                             QStringLiteral("notes_import_fail"));
    }
    // Reached after a success and after a reported failure alike, so neither leaves the form
    // locked.
    if (self)
        m_frame->setBusy(false);
}

} // namespace mirt::settings

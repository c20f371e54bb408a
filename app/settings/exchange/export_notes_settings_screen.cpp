/*
 * Collects the filters of a notes export in a form, lets the core write the archive and has the
 * user choose where to save it. The choices live in the screen's members; a setter writes the
 * member, then the field if it exists, then the badge, so the fields under the more-options header
 * can come and go without losing a choice. runExport() is one coroutine that goes from the space
 * list to the core, a background read of the archive and the save dialog. After each wait it
 * checks that the screen still exists, and the frame's busy state keeps out a second run or a
 * reset meanwhile.
 */
#include "settings/exchange/export_notes_settings_screen.h"

#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "platform/file_dialogs.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "settings/exchange/exchange_date_field.h"
#include "settings/exchange/exchange_form_frame.h"
#include "settings/exchange/exchange_icons.h"
#include "settings/exchange/exchange_more_options_header.h"
#include "settings/exchange/exchange_space_name_field.h"
#include "settings/exchange/exchange_space_tokens.h"
#include "settings/settings_environment.h"
#include "spaces/app_space_dropdown_entries.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_list_notifier.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/settings/settings_field_label.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace mirt::settings {

MIRT_LOGGING_CATEGORY(lcExportNotes, "mirt.settings.exchange.export")

namespace {

using spaces::AppSpaceDropdownEntries;

// What reading the archive found, so that the failure is raised on the interface thread.
struct ExportArchiveRead {
    // A missing file leaves ok false and error empty, so exists has to be tested before ok to get
    // a useful message.
    bool exists = false;
    bool ok = false;
    QByteArray bytes;
    QString error;
};

ExportArchiveRead readExportArchive(const QString& path)
{
    ExportArchiveRead read;
    QFile file(path);
    read.exists = file.exists();
    if (!read.exists)
        return read;
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    // readAll() has no failure result of its own and may return part of the data, so the file's
    // error state decides whether the bytes count.
    read.bytes = file.readAll();
    read.ok = file.error() == QFileDevice::NoError;
    if (!read.ok)
        read.error = file.errorString();
    return read;
}

} // namespace

ExportNotesSettingsScreen::ExportNotesSettingsScreen(platform::ProviderContainer& container,
                                                     bool isInSettingsModal, QWidget* parent)
    : QWidget(parent), m_container(container),
      m_environment(container.read(settingsEnvironmentProvider)),
      m_spaceList(container.watch(spaces::spaceListNotifierProvider)),
      m_spaceToken(QString::fromLatin1(AppSpaceDropdownEntries::kExchangeExportAll))
{
    setObjectName(QStringLiteral("ExportNotesSettingsScreen"));
    m_frame = ExchangeFormFrame::fill(this, platform::localized("Export notes", "导出笔记"),
                                      isInSettingsModal, m_environment.popRoute);
    QWidget* form = m_frame->form();

    m_startField = new ExchangeDateField(
        std::nullopt, [] { return QDate::currentDate(); },
        [this](std::optional<QDate> date) { setStartDate(date); }, form);
    m_frame->formColumn()->addWidget(ExchangeFormFrame::fieldBlock(
        m_frame->fieldLabel(platform::localized("Start date", "开始日期"), helpStart), m_startField,
        m_frame->help(
            helpStart,
            platform::localized(
                "Only export notes updated after this date. Leave empty for no lower bound.",
                "只导出更新时间晚于该日期的笔记；留空表示不限制起始日期。"),
            form),
        form));

    // The first callback builds the section's fields, the second drops the pointers to them. The
    // setters test these pointers for null, so a value can be set while the section is not there.
    m_frame->addMoreOptions(
        [this](QWidget* section, QVBoxLayout* column) { buildSection(section, column); },
        [this] {
            m_endField = nullptr;
            m_tagFilterInput = nullptr;
            m_tagRootInput = nullptr;
            m_spaceField = nullptr;
        });
    // The space field draws its own help text instead of one made by the frame, so the frame's
    // toggle has to be passed on to it.
    m_frame->setOnHelpToggled([this](int which, bool shown) {
        if (which == helpSpace && m_spaceField != nullptr)
            m_spaceField->setHelpShown(shown);
    });
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // Failures are therefore handled inside runExport(), as no caller awaits them.
    m_frame->addActionRow(
        platform::localized("Run export", "开始导出"), ExchangeIcons::Kind::download,
        [this] { (void)runExport(); }, [this] { resetForm(); });
    refreshBadge();
}

ExportNotesSettingsScreen::~ExportNotesSettingsScreen() = default;

void ExportNotesSettingsScreen::setExpanded(bool expanded)
{
    m_frame->setExpanded(expanded);
}

// Each field starts from the screen's members and not from defaults, so a section that is built
// again shows the earlier choices.
void ExportNotesSettingsScreen::buildSection(QWidget* section, QVBoxLayout* column)
{
    const auto label = [this](const char* english, const char* chinese, Help which) {
        return m_frame->fieldLabel(platform::localized(english, chinese), which);
    };
    const auto help = [this, section](const char* english, const char* chinese, Help which) {
        return m_frame->help(which, platform::localized(english, chinese), section);
    };

    // The function reads m_startDate when the field asks, so it follows later changes: with a
    // start date of 5 March it gives 5 March, with none it gives today.
    m_endField = new ExchangeDateField(
        m_endDate, [this] { return m_startDate ? *m_startDate : QDate::currentDate(); },
        [this](std::optional<QDate> date) { setEndDate(date); }, section);
    column->addWidget(ExchangeFormFrame::fieldBlock(
        label("End date", "结束日期", helpEnd), m_endField,
        help("Only export notes updated before this date. Leave empty for no upper bound.",
             "只导出更新时间早于该日期的笔记；留空表示不限制结束日期。", helpEnd),
        section));

    spaces::TagInputWidget::Options tagOptions;
    tagOptions.tags = m_tagFilter;
    tagOptions.maxTags = kMaxFilterTags;
    tagOptions.hintText = ExchangeFormFrame::tagHint();
    // This is the space of the current filter state, read once when the section is built; it does
    // not follow the space chosen in this form.
    tagOptions.spaceId = m_container.read(spaces::filterStateProvider).state().spaceId;
    tagOptions.onChanged = [this](const QStringList& tags) { setTagFilter(tags); };
    m_tagFilterInput = new spaces::TagInputWidget(tagOptions, section);
    m_tagFilterInput->setObjectName(QStringLiteral("ExportTagFilterInput"));
    column->addWidget(ExchangeFormFrame::fieldBlock(
        label("Tag filter", "标签过滤", helpTags), m_tagFilterInput,
        help("Only export notes containing these tags. Hierarchical tags are supported "
             "(e.g. ROOT/project).",
             "仅导出包含这些标签的笔记。支持层级标签（例如 ROOT/project）。", helpTags),
        section));

    // The copy takes over the tag limit, hint and space id. Tags and callback must both be
    // replaced, or edits of the root would land in the tag filter.
    spaces::TagInputWidget::Options rootOptions = tagOptions;
    rootOptions.tags = m_tagPathRoot;
    rootOptions.onChanged = [this](const QStringList& tags) { setTagPathRoot(tags); };
    m_tagRootInput = m_frame->addTagPathRootField(column, section, rootOptions, helpRoot);
    m_tagRootInput->setObjectName(QStringLiteral("ExportTagRootInput"));

    ExchangeSpaceNameField::Options spaceOptions;
    spaceOptions.mode = spaces::ExchangeSpaceFieldMode::exportFilter;
    spaceOptions.token = m_spaceToken;
    spaceOptions.onChanged = [this](const QString& token) { setSpaceToken(token); };
    spaceOptions.label = platform::localized("Filter by space", "按空间筛选");
    spaceOptions.helpText = platform::localized(
        "Export only notes in this space; choose Inbox for notes with no space; choose All to "
        "skip space filtering.",
        "仅导出属于该空间的笔记；选「收件箱」表示仅 dir 为空的笔记；选「全部」不按空间过滤。");
    // The frame remembers which help texts are open, so a rebuilt section shows the space help as
    // the user left it.
    spaceOptions.helpShown = m_frame->isHelpShown(helpSpace);
    spaceOptions.onHelpToggle = [this] { m_frame->toggleHelp(helpSpace); };
    m_spaceField = new ExchangeSpaceNameField(*m_spaceList, spaceOptions, section);
    column->addWidget(m_spaceField);
}

void ExportNotesSettingsScreen::setStartDate(std::optional<QDate> date)
{
    // The start field lies outside the section and lives as long as the form, so unlike the other
    // fields it needs no null test.
    m_startDate = date;
    m_startField->setDate(date);
    refreshBadge();
}

void ExportNotesSettingsScreen::setEndDate(std::optional<QDate> date)
{
    m_endDate = date;
    if (m_endField != nullptr)
        m_endField->setDate(date);
    refreshBadge();
}

void ExportNotesSettingsScreen::setTagFilter(const QStringList& tags)
{
    m_tagFilter = tags;
    if (m_tagFilterInput)
        m_tagFilterInput->setTags(tags);
    refreshBadge();
}

void ExportNotesSettingsScreen::setTagPathRoot(const QStringList& tags)
{
    m_tagPathRoot = tags;
    if (m_tagRootInput)
        m_tagRootInput->setTags(tags);
    refreshBadge();
}

void ExportNotesSettingsScreen::setSpaceToken(const QString& token)
{
    // The member keeps the raw token even when the field shows a fallback entry for it. The
    // setToken() call is the answer the field expects after a pick.
    m_spaceToken = token;
    if (m_spaceField != nullptr)
        m_spaceField->setToken(token);
    refreshBadge();
}

bool ExportNotesSettingsScreen::isConfigured() const
{
    // Counts only what sits under the more-options header, so the badge hints at settings that may
    // be out of sight. A start date alone gives false; one filter tag or a space other than All
    // gives true.
    return m_endDate.has_value() || !m_tagFilter.isEmpty() || !m_tagPathRoot.isEmpty() ||
           m_spaceToken != QLatin1String(AppSpaceDropdownEntries::kExchangeExportAll);
}

void ExportNotesSettingsScreen::refreshBadge()
{
    m_frame->moreOptionsHeader()->setConfigured(isConfigured());
}

// Choices the user left empty stay unset in the options instead of being sent as empty values. The
// list is needed because the token holds a space's id while the option takes its name.
core_bridge::ExportNotesOptions
ExportNotesSettingsScreen::exportOptions(const spaces::SpaceListWithCountOut& spaceList) const
{
    core_bridge::ExportNotesOptions options;
    if (m_startDate)
        options.dateFrom = ExchangeDateField::format(*m_startDate);
    if (m_endDate)
        options.dateTo = ExchangeDateField::format(*m_endDate);
    if (!m_tagFilter.isEmpty())
        options.tags = core_bridge::CoreList<QString>(
            std::vector<QString>(m_tagFilter.cbegin(), m_tagFilter.cend()));
    // The input yields a list but the core takes a single root, so the first tag is the one that
    // counts.
    if (!m_tagPathRoot.isEmpty())
        options.tagPathRoot = m_tagPathRoot.first();
    options.byDir = ExchangeSpaceTokens::exportByDirFromToken(m_spaceToken, spaceList);
    return options;
}

// Builds one sentence from the total and the named pictures. With a total of 5 and three named,
// the text gives the count 5, lists the three as "title (reference)" and ends with " and 2 more".
// With a total of 0 there is no notice.
std::optional<QString>
ExportNotesSettingsScreen::missingPicturesNotice(const core_bridge::ExportNotesResult& result)
{
    const uint64_t count = result.missingPictureCount;
    if (count == 0)
        return std::nullopt;
    QString text =
        count == 1 ? platform::localized("1 picture was not found and is not in the archive",
                                         "1 张图片未找到，未放入归档")
                   : platform::localized(QStringLiteral("%1 pictures were not found and are not "
                                                        "in the archive"),
                                         QStringLiteral("%1 张图片未找到，未放入归档"))
                         .arg(count);
    QStringList named;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a note title is not
    // taken for a place marker.
    for (const core_bridge::ExportMissingPicture& picture : *result.missingPictures)
        named << platform::localized(QStringLiteral("%1 (%2)"), QStringLiteral("%1（%2）"))
                     .arg(picture.noteTitle, picture.reference);
    if (!named.isEmpty())
        text += platform::localized(QStringLiteral(": "), QStringLiteral("：")) +
                named.join(platform::localized(QStringLiteral(", "), QStringLiteral("、")));
    // The core names only the first few.
    const auto namedCount = static_cast<uint64_t>(named.size());
    // Both numbers are unsigned, so the comparison also keeps the subtraction from wrapping round.
    // Without any named picture the tail is left out, as it would have no list to follow.
    if (namedCount > 0 && count > namedCount)
        text +=
            platform::localized(QStringLiteral(" and %1 more"), QStringLiteral(" 等，另有 %1 张"))
                .arg(count - namedCount);
    return text;
}

void ExportNotesSettingsScreen::showResult(ExchangeResultTone tone, const QString& title,
                                           const QString& message)
{
    m_frame->showResult(tone, title, message, {});
}

void ExportNotesSettingsScreen::resetForm()
{
    // A run in progress still has its outcome to show in this form, so a reset is ignored until it
    // ends.
    if (m_frame->isBusy())
        return;
    // The members are cleared directly and the section's fields are not touched: the section is
    // closed below, and the next one is built from these values. Only the start field, which stays
    // in place, is emptied by hand.
    m_startDate.reset();
    m_endDate.reset();
    m_tagFilter.clear();
    m_tagPathRoot.clear();
    m_spaceToken = QString::fromLatin1(AppSpaceDropdownEntries::kExchangeExportAll);
    m_frame->resetHelp();
    m_startField->setDate(std::nullopt);
    setExpanded(false);
    m_frame->clearMessages();
    refreshBadge();
}

QCoro::Task<void> ExportNotesSettingsScreen::runExport()
{
    if (m_frame->isBusy())
        co_return;
    // Checked before startRun(), so a refused run has no busy state to undo. Both dates must be
    // set for the check, and equal dates pass: 3 May to 3 May is a range of one day.
    if (m_startDate && m_endDate && *m_startDate > *m_endDate) {
        m_frame->refuseRun(platform::localized("Start date cannot be later than end date",
                                               "开始日期不能晚于结束日期"));
        co_return;
    }
    // Taken before the first wait. Once the screen is gone, self turns null while the coroutine
    // runs on, and no member may be used after that.
    QPointer<ExportNotesSettingsScreen> self(this);
    m_frame->startRun();
    const QString failedTitle = platform::localized("Export failed", "导出失败");
    analytics::AnalyticsService& analytics = m_container.read(analytics::analyticsServiceProvider);
    platform::FileDialogs& dialogs = m_container.read(ui_kit::fileDialogsProvider);
    try {
        const std::optional<spaces::SpaceListWithCountOut> spaceList =
            co_await ExchangeSpaceNameField::requireSpaceListReady(m_spaceList.get());
        if (!self)
            co_return;
        // This path returns early and skips the end of the function, so it has to clear the busy
        // state itself.
        if (!spaceList) {
            showResult(ExchangeResultTone::error, failedTitle,
                       ExchangeSpaceNameField::spaceListNotReadyText());
            m_frame->setBusy(false);
            co_return;
        }
        const core_bridge::ExportNotesOptions options = exportOptions(*spaceList);
        // The function may be unset in the environment; the core then gets an empty path.
        const QString documents =
            m_environment.documentsRoot ? m_environment.documentsRoot() : QString();
        const core_bridge::ExportNotesResult exported =
            co_await core_bridge::coreApi().exportNotes(documents, options);
        const QString path = exported.path;
        if (!self)
            co_return;
        // The archive may be large: read it away from the interface thread.
        const ExportArchiveRead read =
            co_await QtConcurrent::run([path] { return readExportArchive(path); });
        if (!self)
            co_return;
        // Thrown here and not in the worker, so that both read failures take the same way through
        // the catch block as a failure of the core.
        if (!read.exists)
            throw std::runtime_error(
                QStringLiteral("Exception: Export zip not found: %1").arg(path).toStdString());
        if (!read.ok)
            throw std::runtime_error(read.error.toStdString());
        // For "/tmp/a.zip" the last slash is at 4, so the name starts at 5 and is "a.zip". Without
        // a slash the index is -1 and the whole path is kept; a path that ends in a slash leaves
        // nothing, hence the fixed name.
        QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (fileName.isEmpty())
            fileName = QStringLiteral("notes_export.zip");
        const std::optional<QString> saved = co_await dialogs.saveFile(platform::SaveFileRequest{
            read.bytes,
            platform::localized("Choose export destination", "选择导出保存位置"),
            fileName,
            {QStringLiteral("zip")}});
        if (!self)
            co_return;
        // Without a saved path no result is shown, neither success nor failure, and the run just
        // ends.
        if (saved) {
            // The name the user gave the file, which is what they will look for.
            const QString savedName = QFileInfo(*saved).fileName();
            QString message = platform::localized("File name: ", "文件名：") +
                              (savedName.isEmpty() ? fileName : savedName);
            // Missing pictures do not turn the run into a failure; the notice goes on a second
            // line of the success message.
            if (const std::optional<QString> missing = missingPicturesNotice(exported))
                message += QLatin1Char('\n') + *missing;
            showResult(ExchangeResultTone::success,
                       platform::localized("Export completed", "导出成功"), message);
        }
    } catch (...) {
        // If the screen is gone there is nowhere to show the failure, and it is dropped without a
        // log entry or an analytics event from here.
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        m_frame->showFailure(failure, failedTitle, lcExportNotes(),
                             QStringLiteral("Notes export failed:"), analytics,
                             QStringLiteral("notes_export_fail"));
    }
    // Reached after a save, a run without a saved file and a reported failure alike; clearing the
    // busy state lets the next run or a reset through.
    if (self)
        m_frame->setBusy(false);
}

} // namespace mirt::settings

/*
 * Builds the publish site form and carries it from typing to a saved site. The name, theme, space
 * and root tag fields write their changes straight into the session, which must outlive the page,
 * while the config editor works on the session's own tree controller. Saving checks the fields,
 * then the theme against the theme folders, then the config, and only then calls the list notifier
 * and closes the modal with a result. Uploading and saving are coroutines that may resume after
 * the page is gone, so they test a shared alive flag before touching it.
 */
#include "publish/sites/publish_site_form_page.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "properties/json_property_dual_mode_editor.h"
#include "properties/json_tree_controller.h"
#include "publish/publish_environment.h"
#include "publish/sites/publish_site_form_result.h"
#include "publish/sites/publish_site_form_session.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "publish/themes/publish_theme_picker_modal_page.h"
#include "publish/themes/publish_theme_upload.h"
#include "publish/themes/theme_expression_parser.h"
#include "publish/themes/theme_expression_validator.h"
#include "spaces/app_space_dropdown_entries.h"
#include "spaces/space_list_loading_shared.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcSiteForm, "mirt.publish.site_form")

namespace mirt::publish {

using platform::localized;

namespace {

QLabel* siteFormFieldLabel(const QString& text, const ui_kit::AppTheme& theme)
{
    auto* label = new QLabel(text);
    label->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    return label;
}

QLabel* siteFormNote(const QString& text, const ui_kit::AppTheme& theme)
{
    QLabel* label = siteFormFieldLabel(text, theme);
    label->setWordWrap(true);
    return label;
}

// The label starts hidden and so takes no room in the column until showSiteFormError() gives it a
// message.
QLabel* siteFormError(const ui_kit::AppTheme& theme)
{
    auto* label = new QLabel;
    label->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// An absent message both clears and hides the label, so one call serves for showing an error and
// for removing it.
void showSiteFormError(QLabel* label, const std::optional<QString>& message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

QPushButton* siteFormTextButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An environment without a documents root function yields an empty path instead of a failed call.
QString siteFormDocumentsRoot(platform::ProviderContainer& container)
{
    const PublishEnvironment& environment = container.read(publishEnvironmentProvider);
    return environment.documentsRoot ? environment.documentsRoot() : QString();
}

} // namespace

// The container and the session are kept as references, so both must outlive the page. The order
// of the body matters: buildBody() creates the layout that rebuildSpaceField() fills, so it has to
// run first.
PublishSiteFormPage::PublishSiteFormPage(platform::ProviderContainer& container,
                                         PublishSiteFormSession& session, QWidget* parent)
    : QWidget(parent), m_container(container), m_session(session),
      m_spaces(container.watch(spaces::spaceListNotifierProvider))
{
    setObjectName(QStringLiteral("PublishSiteFormPage"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);

    m_save = new QPushButton(localized("Save", "保存"));
    m_save->setObjectName(QStringLiteral("SiteFormSave"));
    m_save->setProperty("variant", QStringLiteral("filled"));
    // The task handle is dropped. A QCoro task starts at once and runs on without its handle, so
    // submit() has to guard itself against the page going away.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)submit(); });
    m_saving = new ui_kit::AppProgressRing(18, 2);
    m_saving->hide();
    // The ring and the button share one slot in the header, and setSubmitting() shows one or the
    // other.
    auto* saveSlot = new QWidget;
    auto* saveRow = new QHBoxLayout(saveSlot);
    saveRow->setContentsMargins(0, 0, 0, 0);
    saveRow->addWidget(m_saving);
    saveRow->addWidget(m_save);

    QPointer<PublishSiteFormPage> guard(this);
    m_close = ui_kit::ModalLayout::closeButton(
        [guard] {
            // The button's callback may be called without a living page, or on a page that sits in
            // no modal. In both cases it does nothing.
            if (auto* scope = guard ? ui_kit::AdaptiveModalScope::maybeOf(guard) : nullptr)
                scope->close();
        },
        localized("Close", "关闭"), theme);
    m_close->setObjectName(QStringLiteral("SiteFormClose"));

    ui_kit::AdaptiveModalScaffoldOptions options;
    options.actions = {saveSlot, m_close};
    options.showBackButton = false;
    const QString title = session.existing() ? localized("Edit publish site", "编辑发布站点")
                                             : localized("New publish site", "新建发布站点");
    m_scaffold = new ui_kit::AdaptiveModalScaffold(title, buildBody(), options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_spaces.get(), &platform::NotifierBase::changed, this,
            [this] { rebuildSpaceField(); });
    // The signal reports later changes only, so the present state of the space list is shown by
    // hand once.
    rebuildSpaceField();
}

// uploadTheme() and submit() hold weak pointers to this flag and test whether it has expired, not
// its value. Nothing else may therefore keep a strong copy beyond the page's life.
PublishSiteFormPage::~PublishSiteFormPage()
{
    *m_alive = false;
}

// Creates the fields from the session's values and stores them in members that the other methods
// use without null checks. Text changes go to the session through textChanged, which also fires
// for setText(), so a picked or uploaded theme name reaches the session as well.
QWidget* PublishSiteFormPage::buildBody()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto gap = [column] { column->addSpacing(10); };

    column->addWidget(siteFormFieldLabel(localized("Site name", "站点名称"), theme));
    m_name = new QLineEdit(m_session.title);
    m_name->setObjectName(QStringLiteral("SiteFormName"));
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_session.title = text; });
    column->addWidget(m_name);
    m_nameError = siteFormError(theme);
    column->addWidget(m_nameError);
    gap();

    // The space field has its own holder because its content is replaced as the space list
    // changes, while its place in the column stays the same.
    auto* spaceHolder = new QWidget;
    m_spaceLayout = new QVBoxLayout(spaceHolder);
    m_spaceLayout->setContentsMargins(0, 0, 0, 0);
    m_spaceLayout->setSpacing(6);
    column->addWidget(spaceHolder);
    gap();

    column->addWidget(
        siteFormFieldLabel(localized("Root tag (optional)", "根标签（可选）"), theme));
    spaces::TagInputWidget::Options tagOptions;
    tagOptions.tags = m_session.tagPathRoot;
    tagOptions.maxTags = 1;
    tagOptions.hintText =
        localized("Example: ROOT (empty means no restriction)", "例如 ROOT（留空则不限制）");
    tagOptions.spaceId = m_session.selectedSpaceId;
    tagOptions.onChanged = [this](const QStringList& tags) {
        // Keeps the first tag at most, so [A, B] becomes [A], and writes the trimmed list back so
        // that the widget shows what the session holds.
        m_session.tagPathRoot = tags.mid(0, 1);
        m_rootTag->setTags(m_session.tagPathRoot);
    };
    m_rootTag = new spaces::TagInputWidget(tagOptions);
    m_rootTag->setObjectName(QStringLiteral("SiteFormRootTag"));
    column->addWidget(m_rootTag);
    column->addWidget(siteFormNote(
        localized("Maps hierarchical tags to folder paths. Example: ROOT/project/abc with "
                  "root=ROOT becomes project/abc.",
                  "用于把层级标签映射到目录树。比如 ROOT/project/abc 在 root=ROOT 时会映射为 "
                  "project/abc。"),
        theme));
    gap();

    auto* themeHead = new QHBoxLayout;
    themeHead->setContentsMargins(0, 0, 0, 0);
    themeHead->addWidget(siteFormFieldLabel(localized("Theme", "主题"), theme));
    themeHead->addStretch(1);
    m_select = siteFormTextButton(localized("Select", "选择"), body);
    m_select->setObjectName(QStringLiteral("SiteFormSelectTheme"));
    connect(m_select, &QPushButton::clicked, this, [this] { openThemePicker(); });
    m_upload = siteFormTextButton(localized("Upload", "上传"), body);
    m_upload->setObjectName(QStringLiteral("SiteFormUploadTheme"));
    connect(m_upload, &QPushButton::clicked, this, [this] { (void)uploadTheme(); });
    themeHead->addWidget(m_select);
    themeHead->addWidget(m_upload);
    column->addLayout(themeHead);
    m_theme = new QLineEdit(m_session.theme);
    m_theme->setObjectName(QStringLiteral("SiteFormTheme"));
    m_theme->setPlaceholderText(localized("owner/name@ver, local *.zip, or https://…/*.zip URL",
                                          "支持 owner/name@ver、本地 *.zip 文件名、以 *.zip "
                                          "结尾的下载 URL"));
    connect(m_theme, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_session.theme = text; });
    // Only the user's own edits clear a stored check result.
    connect(m_theme, &QLineEdit::textEdited, this, [this] {
        // The error label is created further down. This handler needs a keystroke from the user to
        // run, and by then the label exists.
        m_themeErrorCode.reset();
        showSiteFormError(m_themeError, std::nullopt);
    });
    column->addWidget(m_theme);
    m_themeError = siteFormError(theme);
    column->addWidget(m_themeError);
    gap();

    properties::JsonPropertyDualModeEditor::Options configOptions;
    // The controller belongs to the session, so the config edits live there, and submit() reads
    // the root keys back from the same tree.
    configOptions.controller = m_session.configController();
    configOptions.label = localized("Config (YAML)", "配置 (YAML)");
    configOptions.decorated = true;
    configOptions.padding = QMargins(8, 8, 8, 8);
    // The editor gets a bare pointer into the container, which is one more reason for the
    // container to outlive the page.
    configOptions.preferences = &m_container.read(platform::preferencesStoreProvider);
    m_config = new properties::JsonPropertyDualModeEditor(configOptions);
    m_config->setObjectName(QStringLiteral("SiteFormConfig"));
    column->addWidget(m_config);
    column->addWidget(siteFormNote(
        localized("Source is YAML, same structure as tarbek.yaml. Root keys: config, "
                  "default_template, folders, inject_js, inject_css, redirects. Site name goes "
                  "in the title field above.",
                  "源码为 YAML，结构与 tarbek.yaml 一致。根级字段：config、default_template、"
                  "folders、inject_js、inject_css、redirects。站点名称填表单顶部。"),
        theme));
    column->addStretch(1);
    return body;
}

// Shows the space list as a loading row, an error row with a retry, or a dropdown. It runs on
// every change of the notifier and replaces the content only when something visible differs.
void PublishSiteFormPage::rebuildSpaceField()
{
    const spaces::SpaceListValue value = m_spaces->state();
    enum class Shown { loading, error, list };
    // A value wins over the loading state, so a reload that still has the old list keeps the
    // dropdown on screen.
    const Shown shown = value.hasValue()    ? Shown::list
                        : value.isLoading() ? Shown::loading
                                            : Shown::error;
    // The signature joins all that the content depends on. A list with the single space id7 named
    // Work, selected and without an error, gives "2||id7|id7=Work".
    QString signature =
        QString::number(int(shown)) + u'|' + value.error() + u'|' + m_session.selectedSpaceId;
    if (shown == Shown::list) {
        for (const spaces::SpaceItemWithCount& item : value.value().spaces) {
            signature += u'|' + item.space.id + u'=' + item.space.name;
        }
    }
    // Without this test each notifier change would build a new dropdown, even while the user is
    // working with the current one.
    if (signature == m_spaceSignature && m_spaceContent) {
        return;
    }
    m_spaceSignature = signature;
    if (m_spaceContent) {
        // Hidden at once so that old and new content never show together. Deletion waits for the
        // event loop, because the retry callback inside the old row may be what led here.
        m_spaceContent->hide();
        m_spaceContent->deleteLater();
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (shown == Shown::loading) {
        column->addWidget(spaces::SpaceListLoadingShared::propertiesDirectoryRow());
    } else if (shown == Shown::error) {
        spaces::SpaceListNotifier* list = m_spaces.get();
        // The retry only starts a refresh. Its outcome comes back through the notifier's changed
        // signal, which rebuilds this field.
        column->addWidget(spaces::SpaceListLoadingShared::propertiesDirectoryError(
            [list] { (void)list->refresh(); }, value.error()));
    } else {
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
        column->addWidget(siteFormFieldLabel(localized("Space", "空间"), theme));
        const auto entries = spaces::AppSpaceDropdownEntries::forNoteEditor(
            platform::ActiveLocalization::instance().kind(), value.value());
        auto* field = new ui_kit::AppAnchoredDropdownField<QString>;
        field->setObjectName(QStringLiteral("SiteFormSpace"));
        field->setEntries(entries);
        // A space that is gone shows the inbox; the stored id stays until the user picks.
        const bool offered = std::any_of(entries.begin(), entries.end(), [this](const auto& e) {
            return e.value == m_session.selectedSpaceId;
        });
        field->setValue(offered ? m_session.selectedSpaceId : QString());
        field->setOnChanged([this, field](const QString& id) {
            // The stored signature still contains the former id, so the next notifier change
            // rebuilds the field even if the list itself is the same.
            m_session.selectedSpaceId = id;
            field->setValue(id);
            // The options are replaced as a whole, so the limit, hint and handler from buildBody()
            // are repeated here. Leaving one out would lose it on the first change of space. The
            // current tag is kept.
            spaces::TagInputWidget::Options options;
            options.tags = m_session.tagPathRoot;
            options.maxTags = 1;
            options.hintText = localized("Example: ROOT (empty means no restriction)",
                                         "例如 ROOT（留空则不限制）");
            options.spaceId = id;
            options.onChanged = [this](const QStringList& tags) {
                m_session.tagPathRoot = tags.mid(0, 1);
                m_rootTag->setTags(m_session.tagPathRoot);
            };
            m_rootTag->setOptions(options);
        });
        column->addWidget(field);
    }
    m_spaceContent = content;
    m_spaceLayout->addWidget(content);
}

// Opens the picker on the modal's own navigator with the current expression as its starting value.
// Outside a modal there is no navigator and the call does nothing.
void PublishSiteFormPage::openThemePicker()
{
    auto* navigator = ui_kit::ModalNavigator::of(this);
    if (navigator == nullptr) {
        return;
    }
    // The picker answers through this callback at a later time, so the field is held by a guarded
    // pointer and a late answer is dropped.
    QPointer<QLineEdit> field(m_theme);
    PublishThemePickerRouteArgs args{m_theme->text(), [field](const QString& expression) {
                                         if (field)
                                             field->setText(expression);
                                     }};
    navigator->pushNamed(QStringLiteral("/theme"), QVariant::fromValue(args));
}

QCoro::Task<void> PublishSiteFormPage::uploadTheme()
{
    std::weak_ptr<bool> alive = m_alive;
    // The lambda captures the container's address and not the page, so the documents root can
    // still be looked up if the page is destroyed while the upload runs.
    PublishThemeUpload upload(m_container.read(ui_kit::fileDialogsProvider),
                              [c = &m_container] { return siteFormDocumentsRoot(*c); });
    const std::optional<QString> name = co_await upload.pickAndSaveThemeZip();
    // The name is empty when no theme was stored. The alive test must come before any member is
    // used, since the page may have gone during the await.
    if (!name || !alive.lock()) {
        co_return;
    }
    m_theme->setText(*name);
    // setText() does not emit textEdited, so the handler that clears an old check result stays
    // silent and the reset is done here.
    m_themeErrorCode.reset();
    showSiteFormError(m_themeError, std::nullopt);
}

// Finds the one message for the theme line. Checks that need only the text come first, and the
// code stored by submit() counts only once they pass. This method reads that code without changing
// it.
std::optional<QString> PublishSiteFormPage::themeMessage() const
{
    const QString text = m_theme->text().trimmed();
    const QString invalid = localized("Invalid theme expression", "主题表达式无效");
    const QString badUrl =
        localized("URL must point to a recognizable .zip file", "URL 须指向可识别的 .zip 文件");
    if (text.isEmpty()) {
        return invalid;
    }
    const auto classified = ThemeExpressionParser::classify(text);
    if (classified.kind == ThemeExpressionKind::invalid) {
        return invalid;
    }
    // The sync check returns a value when it refuses the URL, so a set result leads to the
    // message.
    if (classified.kind == ThemeExpressionKind::downloadUrl &&
        ThemeExpressionValidator::validateDownloadUrlSync(text)) {
        return badUrl;
    }
    if (!m_themeErrorCode) {
        return std::nullopt;
    }
    if (*m_themeErrorCode == QLatin1String("local_zip_not_found")) {
        return localized(
            "Local theme zip not found in cache/themes/ or user/upload_themes/",
            "本地主题 zip 未找到（请上传或放入 cache/themes/ 或 user/upload_themes/）");
    }
    if (*m_themeErrorCode == QLatin1String("url_zip_invalid")) {
        return badUrl;
    }
    // Any other code falls back to the general message, so a new code from the validator still
    // stops the save with a visible reason.
    return invalid;
}

// Both messages are worked out before either is shown, so a missing name and a bad theme appear
// together. submit() also calls this just to display a new theme code and then ignores the
// returned value.
bool PublishSiteFormPage::validateFields()
{
    std::optional<QString> nameMessage;
    if (m_name->text().trimmed().isEmpty()) {
        nameMessage = localized("Site name is required", "请填写站点名称");
    }
    const std::optional<QString> theme = themeMessage();
    showSiteFormError(m_nameError, nameMessage);
    showSiteFormError(m_themeError, theme);
    return !nameMessage && !theme;
}

// Returns the keys that are not on the allowed list, sorted so that the message does not depend on
// their order in the config. The comparison is exact and case sensitive, and no keys give an empty
// result.
QStringList PublishSiteFormPage::unknownRootKeys(const QStringList& keys)
{
    QStringList unknown;
    for (const QString& key : keys) {
        const bool allowed =
            std::any_of(std::begin(kAllowedRootKeys), std::end(kAllowedRootKeys),
                        [&key](const char* name) { return key == QLatin1String(name); });
        if (!allowed) {
            unknown.append(key);
        }
    }
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

// The flag stops a second submit() and the widgets show the same state, so the two must change
// together. Every path that leaves the page open after a save attempt has to call this with false,
// or saving stays blocked.
void PublishSiteFormPage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_save->setEnabled(!submitting);
    m_save->setVisible(!submitting);
    m_saving->setVisible(submitting);
}

// Runs the checks from cheap to costly and stops at the first group that fails, with the form left
// open and its input kept. The save itself is the only await, so everything before it can use the
// page freely.
QCoro::Task<void> PublishSiteFormPage::submit()
{
    if (m_submitting) {
        co_return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // Done before the checks and long before buildPayload(), so that a root tag still being typed
    // can reach the session.
    m_rootTag->flushPendingInput();
    // The old code must go before validateFields(), because themeMessage() would report it again
    // and block the save even after the cause was removed.
    m_themeErrorCode.reset();
    if (!validateFields()) {
        co_return;
    }
    // The theme line is checked against the theme folders only now, not while typing.
    const ThemeExpressionValidator validator(siteFormDocumentsRoot(m_container));
    m_themeErrorCode = validator.validateForSave(m_theme->text().trimmed());
    if (m_themeErrorCode) {
        // Called again for its display alone: the new code is set now, and themeMessage() turns it
        // into text under the field.
        validateFields();
        co_return;
    }
    // The YAML source has to be in the tree before the keys are exported below, or the check would
    // run on an outdated config. Source that cannot be committed ends the attempt.
    if (m_config != nullptr && !m_config->commitSourceToTree()) {
        co_return;
    }
    QStringList keys;
    if (properties::JsonTreeController* tree = m_session.configController()) {
        const nlohmann::ordered_json exported = tree->exportJson();
        for (auto it = exported.begin(); it != exported.end(); ++it) {
            keys.append(QString::fromStdString(it.key()));
        }
    }
    const QStringList unknown = unknownRootKeys(keys);
    // Refusing here keeps the user from losing such keys unnoticed in a save that looks
    // successful.
    if (!unknown.isEmpty()) {
        ui_kit::showToast(this,
                          localized("Config contains unknown keys (they would be dropped): ",
                                    "配置含未知字段（将被丢弃）：") +
                              unknown.join(QStringLiteral(", ")),
                          ui_kit::ToastKind::error);
        co_return;
    }
    const core_bridge::PublishSitePayload payload = m_session.buildPayload();
    setSubmitting(true);
    PublishSiteListNotifier& sites = m_container.read(publishSiteListProvider);
    // A copy, as is the payload, so neither depends on the page or the session while the save is
    // awaited.
    const auto existing = m_session.existing();
    PublishSiteSaveResult result;
    try {
        result = existing ? co_await sites.updateSite(existing->id, payload)
                          : co_await sites.createSite(payload);
    } catch (...) {
        // The button comes back only if the page still exists. The exception then travels on to
        // whoever holds the task.
        if (alive.lock()) {
            setSubmitting(false);
        }
        throw;
    }
    // From here on members are used again, so a page destroyed during the save must leave now,
    // even if the save went through.
    if (!alive.lock()) {
        co_return;
    }
    if (result.item) {
        // Closing the modal may delete this page, so the guarded pointer decides whether the
        // button may still be touched afterwards.
        QPointer<PublishSiteFormPage> self(this);
        if (auto* scope = ui_kit::AdaptiveModalScope::maybeOf(this)) {
            // This value arrives as the modal's result in PublishSiteFormDialog::show(), where its
            // type marks the form as saved.
            scope->close(QVariant::fromValue(PublishSiteFormResult{}));
        }
        if (self) {
            setSubmitting(false);
        }
        co_return;
    }
    // A result without an item is a failed save. The form stays open, so the user can correct the
    // input and try again.
    ui_kit::showToast(
        this, localized("Save failed: ", "保存失败: ") + platform::Logging::describe(result.error),
        ui_kit::ToastKind::error);
    qCWarning(lcSiteForm) << "Saving the publish site failed";
    setSubmitting(false);
}

// The scaffold fills the page without margins, so its size is the page's size. heightForWidth()
// passes the question on in the same way.
QSize PublishSiteFormPage::sizeHint() const
{
    return m_scaffold->sizeHint();
}

int PublishSiteFormPage::heightForWidth(int width) const
{
    return m_scaffold->heightForWidth(width);
}

} // namespace mirt::publish

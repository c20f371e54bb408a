/*
 * Builds the font settings page and keeps it in step with three shared notifiers: the remote fonts
 * controller, the chosen font and the interface text size. The constructor lays out the fixed
 * parts once, while the font list is thrown away and built again from the controller's state by
 * rebuildList whenever that state, the chosen font or the preview text changes. Clicks do not edit
 * rows directly; they go to the notifiers, whose change signals bring the list up to date.
 * Downloading, deleting, refreshing and preloading are coroutines that can outlive the page, so
 * each checks a QPointer after waiting before it touches the page again.
 */
#include "settings/font_settings_screen.h"

#include "editor/note_editor_font_size_controls.h"
#include "editor/note_editor_providers.h"
#include "fonts/font_notifier.h"
#include "fonts/font_runtime_loader.h"
#include "fonts/remote_font_display_name.h"
#include "fonts/remote_fonts_controller.h"
#include "fonts/ui_font_scale.h"
#include "fonts/ui_font_scale_notifier.h"
#include "fonts/ui_font_resolve.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "settings/settings_contact_email.h"
#include "settings/settings_environment.h"
#include "settings/settings_route_page_frame.h"
#include "settings/settings_spinning_icon.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_field_label.h"
#include "ui_kit/settings/settings_list_divider.h"
#include "ui_kit/settings/settings_list_tile.h"
#include "ui_kit/settings/settings_list_tile_trailing_slot.h"
#include "ui_kit/step_value_slider.h"
#include "ui_kit/toast.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

MIRT_LOGGING_CATEGORY(lcFontSettings, "mirt.settings.font")

namespace mirt::settings {

namespace {

using platform::localized;

// The colour goes into the label's own palette as WindowText, the role QLabel draws plain text
// with, so other widgets keep theirs. Word wrap is on for every text made here, which lets long
// titles and error messages grow downwards instead of widening the page.
QLabel* fontPageText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// These buttons show only an icon, so the tip doubles as the accessible name; without it a screen
// reader would have nothing to read out.
QToolButton* fontRowButton(ui_kit::AppIcon icon, const QString& tip, const QColor& color,
                           const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(ui_kit::AppIcons::icon(icon, color, 20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A cloud with an arrow down; the shared icon set has none.
QIcon cloudDownloadIcon(const QColor& color)
{
    // 40 device pixels at a ratio of 2 make a 20 by 20 drawing area, and the coordinates below are
    // in those units. The ratio must be set before the painter opens on the pixmap, or the drawing
    // would fill only the top left quarter.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath cloud;
    cloud.moveTo(6, 15);
    cloud.cubicTo(2.5, 15, 2.5, 9.5, 6.2, 9.3);
    cloud.cubicTo(6.8, 5.2, 12.8, 4.2, 14.3, 8);
    cloud.cubicTo(18.2, 7.6, 19, 12.6, 16, 15);
    painter.drawPath(cloud);
    painter.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 17.5));
    painter.drawLine(QPointF(8, 15), QPointF(10.5, 17.5));
    painter.drawLine(QPointF(13, 15), QPointF(10.5, 17.5));
    return QIcon(pixmap);
}

} // namespace

// The order of the addWidget calls is the order on the page. m_list is left empty here and filled
// by the rebuildList call at the end, which needs m_previewField, m_list and m_listColumn to exist
// already.
FontSettingsScreen::FontSettingsScreen(platform::ProviderContainer& container,
                                       bool isInSettingsModal, QWidget* parent)
    : QWidget(parent), m_container(container),
      m_controller(container.read(fonts::remoteFontsControllerProvider)),
      m_font(container.read(fonts::fontProvider)),
      m_textSize(container.read(fonts::uiFontScaleProvider)),
      m_isInSettingsModal(isInSettingsModal)
{
    setObjectName(QStringLiteral("FontSettingsScreen"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    // The settings modal gets margins of 0 except at the bottom, while a page of its own gets 16
    // at the sides and 12 at the top.
    column->setContentsMargins(isInSettingsModal ? 0 : 16, isInSettingsModal ? 0 : 12,
                               isInSettingsModal ? 0 : 16, 16);
    column->setSpacing(8);

    // 1. The sample every font row shows.
    column->addWidget(new ui_kit::SettingsFieldLabel(localized("Preview Text", "预览文字")));
    // The field starts with the default sample, and its placeholder is the same text. Clearing the
    // field therefore still shows the words that the rows fall back to through previewText.
    m_previewField = new QLineEdit(FontSettingsListing::kDefaultPreviewText, content);
    m_previewField->setObjectName(QStringLiteral("FontPreviewTextField"));
    m_previewField->setPlaceholderText(FontSettingsListing::kDefaultPreviewText);
    connect(m_previewField, &QLineEdit::textChanged, this, &FontSettingsScreen::rebuildList);
    column->addWidget(m_previewField);
    column->addSpacing(8);

    // 2. The interface text size.
    column->addWidget(new ui_kit::SettingsFieldLabel(localized("Interface text size", "界面字号")));
    m_sizeSlider = new ui_kit::StepValueSlider(m_textSize.state(), fonts::UiFontScale::kMinFontSize,
                                               fonts::UiFontScale::kMaxFontSize,
                                               QStringLiteral("px"),
                                               editor::NoteEditorFontSizeControls::kCommitDelayMs,
                                               content);
    m_sizeSlider->setObjectName(QStringLiteral("InterfaceTextSizeSlider"));
    connect(m_sizeSlider, &ui_kit::StepValueSlider::changed, this,
            [this](int size) { m_textSize.setFontSize(size); });
    // The size can also change from outside this page, so the slider follows the notifier as well
    // as feeding it.
    connect(&m_textSize, &platform::NotifierBase::changed, this,
            [this] { m_sizeSlider->setValue(m_textSize.state()); });
    column->addWidget(m_sizeSlider);
    column->addWidget(fontPageText(localized("Does not affect note editor body text.",
                                             "不影响笔记编辑器正文字号。"),
                                   theme.font(ui_kit::AppTextRole::bodySmall),
                                   theme.scheme.onSurfaceVariant, content));

    // 3. The note editor's own text size.
    column->addWidget(new ui_kit::SettingsListDivider(content));
    column->addWidget(new editor::NoteEditorFontSizeControls(
        m_container.read(editor::noteEditorFontSizeProvider), true, content));

    // 4. The fonts.
    column->addWidget(new ui_kit::SettingsListDivider(content));
    // The rows live in a container of their own, so buildList can empty m_listColumn completely
    // without touching the fixed parts above and below it.
    m_list = new QWidget(content);
    m_list->setObjectName(QStringLiteral("FontList"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(4);
    column->addWidget(m_list);

    // 7, 8. The request link and the refresh button stay put while the list changes.
    column->addWidget(requestLink());
    m_refreshButton = new QPushButton(content);
    m_refreshButton->setObjectName(QStringLiteral("RefreshCloudFontsButton"));
    m_refreshButton->setProperty("outlined", true);
    // The icon and the text are child widgets in a layout inside the button, because the icon has
    // to spin, which a plain QIcon on the button would not do.
    auto* refreshRow = new QHBoxLayout(m_refreshButton);
    refreshRow->setContentsMargins(14, 0, 14, 0);
    refreshRow->setSpacing(8);
    m_refreshIcon = new SettingsSpinningIcon(ui_kit::AppIcon::refresh, 18, kRefreshTurnMs,
                                             m_refreshButton);
    m_refreshIcon->setColor(theme.scheme.primary);
    auto* refreshText = new QLabel(localized("Refresh cloud fonts", "刷新云端字体"), m_refreshButton);
    // The label lies on top of the button, and this lets presses on the text through to the button
    // below.
    refreshText->setAttribute(Qt::WA_TransparentForMouseEvents);
    refreshRow->addWidget(m_refreshIcon);
    refreshRow->addWidget(refreshText);
    // The button has no text of its own, only the child label, so its name for assistive tools is
    // set by hand.
    m_refreshButton->setAccessibleName(refreshText->text());
    // The row inside the button sets its least size, so the label is never cut whatever font
    // and style the theme gives it later.
    refreshRow->setSizeConstraint(QLayout::SetMinimumSize);
    m_refreshButton->setMinimumHeight(36);
    m_refreshButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_refreshButton, &QPushButton::clicked, this, &FontSettingsScreen::refresh);
    column->addWidget(m_refreshButton);
    if (!isInSettingsModal)
        column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // In the modal the content fills this widget directly. As a separate page it sits in a frame
    // that carries the title and the environment's popRoute callback.
    if (isInSettingsModal) {
        outer->addWidget(content);
    } else {
        const SettingsEnvironment& environment = container.read(settingsEnvironmentProvider);
        outer->addWidget(new SettingsRoutePageFrame(localized("Font", "字体"), content,
                                                    environment.popRoute, this));
    }

    // The page itself is the receiver of these connections, so Qt drops them when the page is
    // destroyed and the longer lasting notifiers never call into a dead page.
    connect(&m_controller, &platform::NotifierBase::changed, this, &FontSettingsScreen::rebuildList);
    connect(&m_font, &platform::NotifierBase::changed, this, &FontSettingsScreen::rebuildList);
    rebuildList();
}

// Watches the text area of each installed row. A release on a label that the label does not use
// travels up to that area and arrives here. The chooseOnPress property is set on enabled rows
// alone, and an unset property reads as false, so a dimmed row ignores the press.
bool FontSettingsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        watched->property("chooseOnPress").toBool() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The system row stores an empty fontId, so the isSystem property is what turns it into an
        // empty optional rather than into a font with an empty id.
        const bool isSystem = watched->property("isSystem").toBool();
        choose(isSystem ? std::nullopt : std::optional(watched->property("fontId").toString()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString FontSettingsScreen::localeTag() const
{
    return platform::isChinese(platform::ActiveLocalization::instance().kind())
               ? QStringLiteral("zh-cn")
               : QStringLiteral("en");
}

void FontSettingsScreen::rebuildList()
{
    // A rebuild asked for while one runs (a preload that finishes at once, a state change it
    // sends) runs after it, never inside it: nested, both builds would add their rows.
    if (m_building) {
        m_rebuildPending = true;
        return;
    }
    // The flag is set and cleared around buildList, not inside it, because buildList returns early
    // for the error and loading cases and would otherwise leave the flag set, which would block
    // later rebuilds.
    m_building = true;
    buildList();
    m_building = false;
    // exchange clears the request before the new build is queued, so several requests made during
    // one build lead to a single further one. The call is queued with the page as its context, and
    // Qt discards it if the page is destroyed first.
    if (std::exchange(m_rebuildPending, false))
        QMetaObject::invokeMethod(this, [this] { rebuildList(); }, Qt::QueuedConnection);
}

// Shows one of three things: the error line, the loading row or the full list. The column is
// emptied first in each case, so nothing from the previous state remains.
void FontSettingsScreen::buildList()
{
    // The rows are rebuilt from the state each time; the radio group goes with them.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        // A row may be rebuilt from its own click: it leaves the page now and goes later.
        if (QWidget* widget = item->widget()) {
            // takeAt removes only the layout item, and the widget would stay a visible child of
            // m_list. Deleting it at once would destroy the radio or button whose signal may still
            // be running further up the call stack.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting a widget's item does not delete
        // the widget, so both have to be dealt with separately.
        delete item;
    }
    // The old group is deleted later for the same reason as the rows: a click on one of its radios
    // may have led here.
    if (m_choices != nullptr)
        m_choices->deleteLater();
    m_choices = new QButtonGroup(this);
    m_choices->setExclusive(true);

    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const auto& value = m_controller.state();
    // The error is tested before the value, so a failed load shows its message and not the
    // spinner, which is what any other state without a value gets.
    if (value.kind() == platform::AsyncValue<fonts::RemoteFontsState>::Kind::Error) {
        auto* line = fontPageText(localized("Failed to load remote fonts: ", "加载远程字体失败: ") +
                                      value.error(),
                                  theme.font(ui_kit::AppTextRole::bodyMedium), theme.scheme.error,
                                  m_list);
        line->setObjectName(QStringLiteral("FontListError"));
        m_listColumn->addWidget(line);
        return;
    }
    if (!value.hasValue()) {
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("FontListLoading"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 8);
        auto* spinner = new SettingsSpinningIcon(ui_kit::AppIcon::refresh, 16, kRefreshTurnMs, row);
        spinner->setColor(theme.scheme.primary);
        spinner->setSpinning(true);
        layout->addWidget(spinner);
        layout->addWidget(fontPageText(localized("Loading remote fonts…", "正在加载远程字体…"),
                                       theme.font(ui_kit::AppTextRole::bodyMedium),
                                       theme.scheme.onSurfaceVariant, row),
                          1);
        m_listColumn->addWidget(row);
        return;
    }
    buildDataList(value.value());
}

void FontSettingsScreen::buildDataList(const fonts::RemoteFontsState& state)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // The preload runs at most once for each page, when the first list with data is built. The
    // flag is set before the call because the end of preload asks for another rebuild, which comes
    // back here and would otherwise start a preload again for a font that could not be loaded.
    if (!m_preloadScheduled) {
        m_preloadScheduled = true;
        // With no healthy fonts any_of is false, and with all of them loaded it is false too, so
        // in both cases no preload or extra rebuild is started.
        const bool missing = std::any_of(state.healthyFontIds.begin(), state.healthyFontIds.end(),
                                         [](const QString& id) {
                                             return !fonts::FontRuntimeLoader::isLoaded(id);
                                         });
        if (missing)
            (void)preload();
    }
    const QString preview = FontSettingsListing::previewText(m_previewField->text());

    auto section = [&](const QString& text) {
        auto* title = fontPageText(text, theme.font(ui_kit::AppTextRole::titleSmall),
                                   theme.scheme.onSurface, m_list);
        title->setContentsMargins(0, 8, 0, 4);
        m_listColumn->addWidget(title);
    };
    section(localized("Available locally", "本地可用字体"));
    // The system row comes from here and not from installedRows, since it is no manifest entry. It
    // is therefore present, and first, even when no font is installed.
    m_listColumn->addWidget(installedRow(
        state, FontSettingsChoice{std::nullopt, localized("Follow system", "跟随系统"), std::nullopt},
        preview));
    for (const FontSettingsChoice& choice : FontSettingsListing::installedRows(state, localeTag()))
        m_listColumn->addWidget(installedRow(state, choice, preview));

    m_listColumn->addWidget(new ui_kit::SettingsListDivider(m_list));
    section(localized("Available in cloud", "云端可用字体"));
    const QList<fonts::RemoteFontIndexItem> catalogue = FontSettingsListing::catalogueRows(state);
    if (catalogue.isEmpty()) {
        auto* none = fontPageText(localized("No cloud fonts available", "暂无可下载的云端字体"),
                                  theme.font(ui_kit::AppTextRole::bodyMedium),
                                  theme.scheme.onSurfaceVariant, m_list);
        none->setObjectName(QStringLiteral("NoCloudFonts"));
        m_listColumn->addWidget(none);
    }
    for (const fonts::RemoteFontIndexItem& item : catalogue)
        m_listColumn->addWidget(catalogueRow(state, item));
}

// Builds one row from three facts: whether the font is healthy, whether a download is running and
// whether the last one failed. They decide if the row can be chosen, whether it shows a sample or
// a warning, and which controls stand on the right. The system row counts as healthy and has no
// controls.
QWidget* FontSettingsScreen::installedRow(const fonts::RemoteFontsState& state,
                                          const FontSettingsChoice& choice, const QString& preview)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QString fontId = choice.fontId.value_or(QString());
    const bool isSystem = !choice.fontId;
    const bool healthy = isSystem || state.isHealthy(fontId);
    // A font without a download record gives constEnd, so each use of activity first needs that
    // comparison. The two flags below include it.
    const auto activity = state.downloads.constFind(fontId);
    const bool downloading = !isSystem && activity != state.downloads.constEnd() &&
                             activity->isDownloading();
    const bool failed = !isSystem && activity != state.downloads.constEnd() && activity->isFailed();
    // Being healthy is not enough: a font with good files that is being downloaded again, or whose
    // last download failed, cannot be chosen until that record changes.
    const bool enabled = isSystem || (healthy && !downloading && !failed);

    auto* row = new QWidget(m_list);
    row->setObjectName(isSystem ? QStringLiteral("FontRowSystem") : QStringLiteral("FontRow"));
    row->setProperty("fontId", fontId);
    row->setProperty("rowEnabled", enabled);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(10);

    // The texts dim; the buttons on the right stay as they are.
    auto* main = new QWidget(row);
    auto* mainLayout = new QHBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(10);
    auto* radio = new QRadioButton(main);
    radio->setAccessibleName(choice.title);
    radio->setEnabled(enabled);
    // Both sides are optionals, and two empty ones are equal, so the system row is checked exactly
    // when no font is chosen.
    radio->setChecked(m_font.state() == choice.fontId);
    m_choices->addButton(radio);
    // The id is copied into the handler, since choice belongs to a list that is gone once
    // buildDataList returns. clicked, unlike toggled, is not sent by setChecked above, so building
    // a row chooses nothing.
    connect(radio, &QRadioButton::clicked, this, [this, id = choice.fontId] { choose(id); });
    mainLayout->addWidget(radio, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(fontPageText(choice.title, theme.font(ui_kit::AppTextRole::bodyLarge),
                                  theme.scheme.onSurface, main));
    if (choice.idLine)
        texts->addWidget(fontPageText(*choice.idLine, theme.font(ui_kit::AppTextRole::bodySmall),
                                      theme.scheme.onSurfaceVariant, main));
    QLabel* sample = nullptr;
    if (healthy) {
        // Each row shows its own font; the system row the platform's, whatever is chosen.
        QFont sampleFont = theme.font(ui_kit::AppTextRole::bodyMedium);
        // The font's id is used directly as its family name, which is why the preview needs the
        // font loaded under that id. Until then Qt draws the sample in a fallback font, and the
        // rebuild after the preload corrects it.
        sampleFont.setFamilies({isSystem ? fonts::UiFontResolve::systemUiFamily() : fontId});
        // At most two lines, the rest cut with an ellipsis.
        const QFontMetrics metrics(sampleFont);
        // The text is cut as if it were one line of 840 pixels, twice 420, and wraps afterwards.
        // The real row may be narrower and need a third line, so the height limit below still
        // matters: at a line spacing of 20 it is 42 pixels.
        const QString elided = metrics.elidedText(preview, Qt::ElideRight, 2 * 420);
        sample = fontPageText(elided, sampleFont, theme.scheme.onSurfaceVariant, main);
        sample->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    } else {
        sample = fontPageText(localized("Data incomplete. The system will re-download. Please try again later.",
                                        "数据不完整，系统将会重新下载，请稍后再试"),
                              theme.font(ui_kit::AppTextRole::bodySmall), theme.scheme.error, main);
    }
    sample->setObjectName(QStringLiteral("FontRowPreview"));
    texts->addWidget(sample);
    mainLayout->addLayout(texts, 1);
    if (!enabled) {
        // The effect covers the whole text area with the radio in it. Retry and delete sit outside
        // it, directly in the row, so they stay at full strength while the row itself cannot be
        // chosen.
        auto* dim = new QGraphicsOpacityEffect(main);
        dim->setOpacity(kDimmedOpacity);
        main->setGraphicsEffect(dim);
    }
    main->installEventFilter(this);
    main->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    layout->addWidget(main, 1);

    if (!isSystem) {
        if (downloading)
            layout->addWidget(downloadProgress(*activity));
        // The entry is null when the manifest has no such font, and both uses below test for that.
        const fonts::InstalledFontEntry* entry = state.manifest.installed.find(fontId);
        const bool remote = entry != nullptr && entry->source == fonts::FontInstallSource::remote;
        // A failed download can be retried whatever the font's source. Damaged files alone bring
        // the button up only for a remote font, since a local one has no download behind it.
        if (failed || (!healthy && remote)) {
            auto* retry = fontRowButton(ui_kit::AppIcon::refresh, localized("Retry", "重试"),
                                        theme.scheme.primary, QStringLiteral("FontRetryButton"), row);
            // The catalogue entry is looked up at the time of the click, not when the row is
            // built, so a refresh in between is respected. If the font has left the catalogue, the
            // click does nothing.
            connect(retry, &QToolButton::clicked, this, [this, fontId] {
                const auto* current = m_controller.state().valueOrNull();
                if (current == nullptr)
                    return;
                if (const fonts::RemoteFontIndexItem* item = current->catalogueItem(fontId))
                    download(*item);
            });
            layout->addWidget(retry);
        }
        if (entry != nullptr && !entry->isProtected) {
            auto* remove = fontRowButton(ui_kit::AppIcon::deleteOutline, localized("Delete", "删除"),
                                         theme.scheme.onSurfaceVariant,
                                         QStringLiteral("FontDeleteButton"), row);
            // The handler keeps its own copies of the id and title, because the references passed
            // to installedRow do not last until the click.
            connect(remove, &QToolButton::clicked, this,
                    [this, fontId, title = choice.title] { (void)confirmDelete(fontId, title); });
            layout->addWidget(remove);
        }
    }
    // A press on the row's texts chooses it like its radio.
    if (enabled)
        main->setProperty("chooseOnPress", true);
    // These properties are what eventFilter reads back. It sees only the watched object, so the
    // row's identity has to travel on the widget itself.
    main->setProperty("fontId", fontId);
    main->setProperty("isSystem", isSystem);
    return row;
}

QWidget* FontSettingsScreen::catalogueRow(const fonts::RemoteFontsState& state,
                                          const fonts::RemoteFontIndexItem& item)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const fonts::RemoteFontLabel label = fonts::RemoteFontDisplayName::fromIndexItem(item, localeTag());
    const auto activity = state.downloads.constFind(item.id);
    const bool downloading = activity != state.downloads.constEnd() && activity->isDownloading();
    const bool failed = activity != state.downloads.constEnd() && activity->isFailed();

    // The subtitle grows around the size line: the id line, if there is one, goes above it and the
    // reason for a failure below it. A failed font can so show three lines, the middle one ending
    // in, say, "5.0 MB".
    QString subtitle = localized("Zip size: ", "压缩包大小：") + FontSettingsListing::formatBytes(item.size);
    if (label.idLine)
        subtitle = *label.idLine + QLatin1Char('\n') + subtitle;
    if (failed)
        subtitle += QLatin1Char('\n') + activity->result.userText();
    QWidget* trailing = nullptr;
    if (downloading) {
        trailing = downloadProgress(*activity);
    } else {
        auto* button = new QToolButton();
        button->setObjectName(QStringLiteral("FontDownloadButton"));
        button->setToolTip(failed ? localized("Try again", "重试") : localized("Download", "下载"));
        button->setAccessibleName(button->toolTip());
        button->setAutoRaise(true);
        button->setIcon(failed ? ui_kit::AppIcons::icon(ui_kit::AppIcon::refresh, theme.scheme.primary, 20)
                               : cloudDownloadIcon(theme.scheme.primary));
        button->setProperty("afterFailure", failed);
        // The item is copied into both handlers, since the list it comes from is a local of
        // buildDataList and is gone before anyone can click.
        connect(button, &QToolButton::clicked, this, [this, item] { download(item); });
        trailing = new ui_kit::SettingsListTileTrailingSlot(button);
    }
    ui_kit::SettingsListTileOptions options;
    options.title = label.title;
    options.subtitle = subtitle;
    options.trailing = trailing;
    // The tile is disabled while its download runs, when the button has also given way to the
    // progress box. download makes its own check as well, for a click that arrives before the
    // rebuild.
    options.enabled = !downloading;
    options.onTap = [this, item] { download(item); };
    auto* tile = new ui_kit::SettingsListTile(std::move(options), m_list);
    tile->setObjectName(QStringLiteral("CatalogueFontRow"));
    tile->setProperty("fontId", item.id);
    return tile;
}

// The spinner is there for any running download, the number only once both counts are known: 300
// of 1200 bytes show "25%". The label is not updated in place; a new figure appears when a change
// of the controller rebuilds the row.
QWidget* FontSettingsScreen::downloadProgress(const fonts::FontDownloadState& download)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // The box starts without a parent because it has two kinds of host: the layout of an installed
    // row, which adopts it, or the trailing place of a catalogue tile.
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("FontDownloadProgress"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* spinner = new SettingsSpinningIcon(ui_kit::AppIcon::refresh, 16, kDownloadTurnMs, box);
    spinner->setColor(theme.scheme.primary);
    spinner->setSpinning(true);
    layout->addWidget(spinner);
    if (const std::optional<int> percent = FontSettingsListing::downloadPercent(download)) {
        layout->addWidget(fontPageText(QString::number(*percent) + QLatin1Char('%'),
                                       theme.font(ui_kit::AppTextRole::labelMedium),
                                       theme.scheme.onSurfaceVariant, box));
    }
    return box;
}

QWidget* FontSettingsScreen::requestLink()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 12, 0, 8);
    layout->setSpacing(2);
    auto* link = new QPushButton(localized("Request more fonts", "申请更多字体"), box);
    link->setObjectName(QStringLiteral("RequestMoreFontsLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // The link is a flat button styled as text, which keeps keyboard focus and activation. Focus
    // gets the same underline as hover, since the style removes the border. The colour is read
    // once here, as this part is not rebuilt with the list.
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }"
                                       "QPushButton:hover, QPushButton:focus { text-decoration: underline; }")
                            .arg(theme.scheme.primary.name()));
    connect(link, &QPushButton::clicked, this, [this] {
        if (!SettingsContactEmail::launchSettingsContactEmail(
                m_container.read(platform::addressOpenerProvider),
                QStringLiteral("Request more fonts"))) {
            ui_kit::showToast(this, localized("Failed to open in system browser", "无法在系统浏览器中打开"),
                              ui_kit::ToastKind::error);
        }
    });
    layout->addWidget(link, 0, Qt::AlignLeft);
    layout->addWidget(fontPageText(localized("Only free open-source fonts are accepted", "仅收录免费开源字体"),
                                   theme.font(ui_kit::AppTextRole::bodySmall),
                                   theme.scheme.onSurfaceVariant, box));
    return box;
}

// Nothing is marked in the list here. The font notifier's change signal triggers a rebuild, and
// the radios are then checked from its state, so the list shows what is really in force.
void FontSettingsScreen::choose(const std::optional<QString>& fontId)
{
    m_font.setFont(fontId);
}

void FontSettingsScreen::download(const fonts::RemoteFontIndexItem& item)
{
    // The state is read afresh, because the row that was clicked may have been built before the
    // download started. A second click during a running download is dropped, while one after a
    // failure goes through.
    const auto* state = m_controller.state().valueOrNull();
    if (state != nullptr) {
        const auto running = state->downloads.constFind(item.id);
        if (running != state->downloads.constEnd() && running->isDownloading())
            return;
    }
    (void)downloadAndReport(item);
}

// The item is taken by value because the coroutine goes on after its caller has returned. The row
// and the handler holding the original may be deleted by a rebuild while the download is still
// running.
QCoro::Task<void> FontSettingsScreen::downloadAndReport(fonts::RemoteFontIndexItem item)
{
    QPointer self(this);
    const fonts::FontInstallResult result = co_await m_controller.downloadAndInstall(std::move(item));
    // The row keeps saying why after the toast has gone.
    if (self && !result.succeeded)
        ui_kit::showToast(this, result.userText(), ui_kit::ToastKind::error);
}

QCoro::Task<void> FontSettingsScreen::confirmDelete(QString fontId, QString title)
{
    // The page may be closed while the dialog is open or the files are being deleted, so self is
    // tested after each of the two waits. The id and title are the coroutine's own copies for the
    // same reason.
    QPointer self(this);
    const QString text = platform::isChinese(platform::ActiveLocalization::instance().kind())
                             ? QStringLiteral("确定要删除「") + title +
                                   QStringLiteral("」吗？如果当前正在使用该字体，将先切换为「跟随系统」后再删除，并移除其所有已下载字体文件。")
                             : QStringLiteral("Delete \"") + title +
                                   QStringLiteral("\"? If it's currently selected, the app will switch to "
                                                  "\"Follow system\" first, then remove all downloaded files.");
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        this, localized("Delete font", "删除字体"), text,
        {{QStringLiteral("cancel"), localized("Cancel", "取消")},
         {QStringLiteral("delete"), localized("Delete", "删除"), ui_kit::AppAlertActionStyle::danger}});
    if (!self || answer != QLatin1String("delete"))
        co_return;
    // The interface leaves the font before its files go.
    if (m_font.state() == std::optional<QString>(fontId))
        m_font.setFont(std::nullopt);
    // The manifest's change reaches the list through the controller's signal, so nothing is
    // rebuilt here; the result only picks the toast.
    const bool deleted = co_await m_controller.deleteRemoteFont(fontId);
    if (!self)
        co_return;
    if (deleted)
        ui_kit::showToast(this, localized("Font deleted", "字体已删除"), ui_kit::ToastKind::success);
    else
        ui_kit::showToast(this, localized("Failed to delete font", "删除字体失败"), ui_kit::ToastKind::error);
}

void FontSettingsScreen::refresh()
{
    // A QCoro task runs straight away up to its first wait, so runRefresh has set the flag before
    // this method returns and a second call finds it set.
    if (m_refreshing)
        return;
    (void)runRefresh();
}

// Locks the button and spins its icon for the length of the refresh, reports the outcome in a
// toast, then undoes both. The catalogue rows are not touched here, since they follow the
// controller's own signal.
QCoro::Task<void> FontSettingsScreen::runRefresh()
{
    QPointer self(this);
    m_refreshing = true;
    m_refreshButton->setEnabled(false);
    m_refreshIcon->setSpinning(true);
    try {
        const fonts::RemoteIndexRefreshResult result = co_await m_controller.refreshRemoteIndex();
        // The page may have gone during the wait, and then no outcome is shown. The controller has
        // done its work either way.
        if (self) {
            using Kind = fonts::RemoteIndexRefreshResult::Kind;
            switch (result.kind) {
            case Kind::updated:
                ui_kit::showToast(this, localized("Remote fonts refreshed", "远程字体已刷新"),
                                  ui_kit::ToastKind::success);
                break;
            case Kind::skippedByEtag:
                ui_kit::showToast(this, localized("No updates", "暂无更新"), ui_kit::ToastKind::info);
                break;
            case Kind::failedKeepCache:
                ui_kit::showToast(this, localized("Refresh failed. Using cached index.", "刷新失败，将继续使用缓存"),
                                  ui_kit::ToastKind::error);
                break;
            case Kind::failed:
                // The catalogue's own reason is Chinese; the English interface gets its sense.
                ui_kit::showToast(
                    this,
                    localized(QStringLiteral("Refresh failed: the font catalogue could not be "
                                             "downloaded and no saved copy exists"),
                              QStringLiteral("刷新失败: ") + result.message),
                    ui_kit::ToastKind::error);
                break;
            }
        }
    } catch (...) {
        // The failure is logged even if the page has been closed, while the toast needs the page
        // as its parent. Catching everything here also lets control reach the clean-up below.
        platform::Logging::logFailure(lcFontSettings(),
                                      QStringLiteral("Refreshing remote fonts failed: "),
                                      std::current_exception());
        if (self)
            ui_kit::showToast(this, localized("Refresh failed: ", "刷新失败: ") +
                                        platform::Logging::describe(std::current_exception()),
                              ui_kit::ToastKind::error);
    }
    // This stands after the try block so that success and failure both pass through it. If the
    // flag stayed set, refresh would ignore every later click on this page.
    if (!self)
        co_return;
    m_refreshing = false;
    m_refreshButton->setEnabled(true);
    m_refreshIcon->setSpinning(false);
}

// Loads the healthy fonts, then rebuilds so that the samples are drawn in them. If the loading
// finishes at once, this still runs inside buildDataList, and rebuildList only notes the request
// and carries it out after the current build.
QCoro::Task<void> FontSettingsScreen::preload()
{
    QPointer self(this);
    co_await m_controller.preloadHealthyFonts();
    if (self)
        rebuildList();
}

} // namespace mirt::settings

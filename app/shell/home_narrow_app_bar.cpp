/*
 * Shows one of three bars, or nothing, according to a model computed from shared holders. A change
 * in a followed holder leads to refresh(), which compares the new model with the last one and
 * calls rebuild() if what is shown differs. Theme, language and palette changes clear m_built
 * first, which forces the rebuild. Button clicks either change the selection holders, whose
 * signals bring control back to refresh(), or call the optional actions supplied by the owner. The
 * container is borrowed and must outlive the bar.
 */
#include "shell/home_narrow_app_bar.h"

#include "notes/note_list_notifier.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "platform/provider_container.h"
#include "shell/app_localizations.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/home_filter_title_button.h"
#include "shell/locale_notifier.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "spaces/filter_state_notifier.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/route_page_app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::shell {

namespace {

enum class BarGlyph { menu, boxTicked, boxEmpty };

// Draws on a 24-unit grid scaled to the wanted size, once for normal and once for double-density
// screens. With size 24 the pixmaps are 24 and 48 pixels wide, and the painter scales by 1 and 2.
QIcon barGlyph(BarGlyph glyph, const QColor& color, int size)
{
    QIcon result;
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is given its ratio and copied
            // into the icon.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(size * scale / 24.0, size * scale / 24.0);
            QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            switch (glyph) {
            case BarGlyph::menu:
                for (double y : {7.0, 12.0, 17.0})
                    painter.drawLine(QPointF(4, y), QPointF(20, y));
                break;
            case BarGlyph::boxEmpty:
                painter.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 2.5, 2.5);
                break;
            case BarGlyph::boxTicked:
                painter.setBrush(color);
                painter.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 2.5, 2.5);
                // The box is filled with the glyph colour, so the tick needs a contrasting pen.
                painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPolyline(
                    QPolygonF({QPointF(8, 12.2), QPointF(10.8, 15), QPointF(16.2, 9.2)}));
                break;
            }
        }
        // Set after painting, since the painter's own scale already covers the density. The double
        // pixmap then has the same logical size as the single one.
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

// The parent owns the button, and the caller connects its click. An icon alone says nothing to a
// screen reader, so the tooltip doubles as the accessible name.
QToolButton* iconButton(QWidget* parent, const QIcon& icon, const QString& tooltip,
                        const QString& objectName, int iconSize)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

HomeNarrowAppBar::HomeNarrowAppBar(platform::ProviderContainer& container, Actions actions,
                                   QWidget* parent)
    : QWidget(parent), m_container(container), m_actions(std::move(actions)),
      m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("HomeNarrowAppBar"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // One slot serves all the holders below, because refresh() reads everything again whichever of
    // them changed. A holder that currentModel() comes to read should be followed here too, or its
    // changes would go unnoticed.
    const auto follow = [this](platform::NotifierBase& holder) {
        connect(&holder, &platform::NotifierBase::changed, this, &HomeNarrowAppBar::refresh);
    };
    follow(container.read(notes::noteSelectionModeProvider));
    follow(container.read(notes::selectedNoteIdsProvider));
    follow(container.read(notes::noteListProvider));
    follow(container.read(spaces::filterStateProvider));
    follow(container.read(spaces::spaceListNotifierProvider));
    follow(container.read(desktopLayoutProvider));
    follow(container.read(publish::publishSiteListProvider));
    // A new interface language changes every text, and a new theme every icon's colour,
    // without changing what the bar shows.
    const auto redraw = [this] {
        // Without this, refresh() would find an equal model and keep the old texts and colours.
        m_built = false;
        refresh();
    };
    connect(&container.read(ui_kit::appThemeProvider), &platform::NotifierBase::changed, this,
            redraw);
    platform::followLanguage(this, redraw);
}

// Gathers a snapshot of the holders and leaves the choice of bar to the model, which needs no
// widgets or container.
HomeNarrowAppBarModel HomeNarrowAppBar::currentModel() const
{
    HomeNarrowAppBarModel::Input input;
    input.publishTab = m_container.read(desktopLayoutProvider).state().listTab ==
                       DesktopListTab::publish;
    input.narrowPreviewSurfaceVisible =
        m_container.read(publish::publishSiteListProvider).state().narrowPreviewSurfaceVisible();
    input.selectionMode = m_container.read(notes::noteSelectionModeProvider).state();
    input.selectedCount = m_container.read(notes::selectedNoteIdsProvider).state().size();
    input.rowCount = m_container.read(notes::noteListProvider).state().items.size();
    input.filter = m_container.read(spaces::filterStateProvider).state();
    // The list is lent by pointer just for the from() call below; the resulting model keeps copied
    // texts and no pointer to it.
    input.spaces = &m_container.read(spaces::spaceListNotifierProvider).state();
    // Without localizations the bar falls back to English.
    const AppLocalizations* texts = AppLocalizations::of(this);
    input.chinese = texts != nullptr && texts->isChinese();
    return HomeNarrowAppBarModel::from(input);
}

void HomeNarrowAppBar::refresh()
{
    HomeNarrowAppBarModel next = currentModel();
    // The first call has m_built false and so builds. Later, going from 2 to 3 selected notes
    // changes the title and rebuilds, while a longer note list behind an unchanged filter bar
    // doesn't.
    const bool same = m_built && next.kind == m_model.kind && next.title == m_model.title &&
                      next.tagLine == m_model.tagLine && next.allSelected == m_model.allSelected &&
                      next.selectionActionLabel == m_model.selectionActionLabel &&
                      next.showNewNote == m_model.showNewNote;
    // Stored before rebuild(), which takes its texts and bar kind from m_model.
    m_model = std::move(next);
    if (!same)
        rebuild();
}

void HomeNarrowAppBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icons are pixmaps painted in fixed colours, so they don't follow a palette change unless
    // they are drawn again.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        m_built = false;
        refresh();
    }
}

void HomeNarrowAppBar::rebuild()
{
    m_built = true;
    // A click in the old bar can lead here through a holder's signal while that button is still
    // handling it. Deferred deletion keeps the button alive until control returns to the event
    // loop, where deleting it directly would destroy the sender in mid-signal.
    if (m_bar) {
        m_column->removeWidget(m_bar);
        m_bar->deleteLater();
    }
    // Hiding the whole widget, not just its row, lets a surrounding layout give the space to the
    // page.
    if (m_model.kind == HomeNarrowAppBarKind::none) {
        setVisible(false);
        return;
    }
    setVisible(true);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QColor iconColor = theme.scheme.onSurfaceVariant;
    // Theme sizes may be fractional and icon sizes are whole pixels: 22.5 becomes 23.
    const int iconSize = int(std::lround(theme.controls.iconButtonIconSize));
    const AppLocalizations* texts = AppLocalizations::of(this);
    const bool chinese = texts != nullptr && texts->isChinese();
    const auto text = [chinese](const char* en, const char* zh) {
        return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    };

    ui_kit::RoutePageAppBarOptions options;
    options.automaticallyImplyLeading = false;
    QString title;
    switch (m_model.kind) {
    case HomeNarrowAppBarKind::selection: {
        auto* exit = iconButton(this, ui_kit::AppIcons::icon(ui_kit::AppIcon::close, iconColor),
                                text("Exit selection", "退出选择"),
                                QStringLiteral("home-exit-selection"), iconSize);
        // Leaving selection mode also empties the selection, so the next one doesn't begin with
        // old ids.
        connect(exit, &QToolButton::clicked, this, [this] {
            m_container.read(notes::noteSelectionModeProvider).disable();
            m_container.read(notes::selectedNoteIdsProvider).clear();
        });
        options.leading = exit;
        auto* toggle = new QToolButton(this);
        toggle->setObjectName(QStringLiteral("home-select-all"));
        toggle->setAutoRaise(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setText(m_model.selectionActionLabel);
        toggle->setIcon(barGlyph(m_model.allSelected ? BarGlyph::boxTicked : BarGlyph::boxEmpty,
                                 m_model.allSelected ? theme.scheme.primary : iconColor, iconSize));
        toggle->setIconSize(QSize(iconSize, iconSize));
        // Captured by value, so the click does what this button's label says. When allSelected
        // changes, refresh() builds a new button with the new value.
        const bool allSelected = m_model.allSelected;
        connect(toggle, &QToolButton::clicked, this, [this, allSelected] {
            auto& selected = m_container.read(notes::selectedNoteIdsProvider);
            // The ids are read at the click, not when the button was built, so rows that arrived
            // since are included. With one of three rows selected, the selection is replaced by
            // all three ids.
            if (allSelected)
                selected.clear();
            else
                selected.replace(m_container.read(notes::noteListProvider).state().items.ids());
        });
        options.actions = {toggle};
        title = m_model.title;
        break;
    }
    case HomeNarrowAppBarKind::publish: {
        auto* add = iconButton(this, ui_kit::AppIcons::icon(ui_kit::AppIcon::add, iconColor),
                               text("New publish site", "新建发布站点"),
                               QStringLiteral("home-new-publish-site"), iconSize);
        connect(add, &QToolButton::clicked, this, [this] {
            // Actions may be left empty, and calling an empty std::function throws, hence the
            // check here and in the other action buttons.
            if (m_actions.newPublishSite)
                m_actions.newPublishSite();
        });
        options.actions = {add};
        title = m_model.title;
        break;
    }
    case HomeNarrowAppBarKind::filter: {
        // The title of this bar is a button inside the leading widget, so the plain title string
        // stays empty.
        options.leading = buildFilterLeading();
        if (m_model.showNewNote) {
            auto* add = iconButton(this, ui_kit::AppIcons::icon(ui_kit::AppIcon::add, iconColor),
                                   text("New Note", "新建笔记"),
                                   QStringLiteral("home-new-note"), iconSize);
            connect(add, &QToolButton::clicked, this, [this] {
                if (m_actions.newNote)
                    m_actions.newNote();
            });
            options.actions = {add};
        }
        break;
    }
    // Not reached, as this kind returned above; it keeps the switch complete over the enum.
    case HomeNarrowAppBarKind::none:
        break;
    }
    // The new row becomes m_bar, which the next rebuild removes.
    m_bar = ui_kit::buildRoutePageAppBar(this, title, std::move(options));
    m_bar->setObjectName(QStringLiteral("HomeNarrowAppBarRow"));
    m_column->addWidget(m_bar);
}

// Builds the menu button and the tappable title as one widget for the bar's leading slot. It works
// from m_model, so refresh() must have stored the new model first.
QWidget* HomeNarrowAppBar::buildFilterLeading()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::DesktopCompactContext ctx(theme, window()->width());
    const int iconSize = int(std::lround(theme.controls.iconButtonIconSize));
    const AppLocalizations* texts = AppLocalizations::of(this);
    const bool chinese = texts != nullptr && texts->isChinese();

    auto* leading = new QWidget(this);
    auto* row = new QHBoxLayout(leading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QString menuTip = chinese ? QStringLiteral("打开导航菜单")
                                    : QStringLiteral("Open navigation menu");
    auto* menu = iconButton(leading, barGlyph(BarGlyph::menu, theme.scheme.onSurfaceVariant, iconSize),
                            menuTip, QStringLiteral("home-open-drawer"), iconSize);
    connect(menu, &QToolButton::clicked, this, [this] {
        if (m_actions.openDrawer)
            m_actions.openDrawer();
    });
    row->addWidget(menu);

    // The title button gets its texts at construction; a changed title or tag line reaches the
    // screen through a rebuild.
    auto* titleArea = new HomeFilterTitleButton(m_model.title, m_model.tagLine,
                                                ctx.appBarTitleFont(), leading);
    connect(titleArea, &HomeFilterTitleButton::clicked, this, [this] {
        if (m_actions.openSelector)
            m_actions.openSelector();
    });
    row->addWidget(titleArea);
    return leading;
}

} // namespace mirt::shell

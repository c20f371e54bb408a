#include "properties/note_editor_properties_panel.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/preferences_store.h"
#include "properties/note_editor_properties.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/app_anchored_popover.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/theme_binding.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cmath>

MIRT_LOGGING_CATEGORY(lcPropertiesPanel, "mirt.properties.panel")

namespace mirt::properties {

namespace {
std::optional<int>& lastTabCache()
{
    static std::optional<int> cache;
    return cache;
}

// The bar, with the width a tab asks for to show its icon and text whole.
class PanelTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;
    [[nodiscard]] int wholeWidth(int index) const { return tabSizeHint(index).width(); }
};
} // namespace

std::optional<int> NoteEditorPropertiesPanel::cachedLastTabIndex()
{
    return lastTabCache();
}

void NoteEditorPropertiesPanel::resetCachedLastTabIndex()
{
    lastTabCache().reset();
}

NoteEditorPropertiesPanel::NoteEditorPropertiesPanel(NoteEditorPropertiesServices services,
                                                     std::function<void()> onHeadingChosen, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(kObjectName);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabs = new PanelTabBar(this);
    m_tabs->setObjectName(QStringLiteral("properties_panel_tabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setDocumentMode(true);
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    const int iconSize = static_cast<int>(std::lround(compact.listTabSecondaryIconSize()));
    m_tabs->setIconSize(QSize(iconSize, iconSize));
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    column->addWidget(m_tabs);

    m_stack = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("properties_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_properties = new NoteEditorProperties(m_services);
    m_scroll->setWidget(m_properties);
    m_stack->addWidget(m_scroll);
    m_outline = m_services.buildOutline ? m_services.buildOutline(std::move(onHeadingChosen), m_stack) : nullptr;
    if (m_outline == nullptr) {
        m_outline = new QWidget(m_stack);
    }
    m_outline->setObjectName(QStringLiteral("properties_outline_tab"));
    m_stack->addWidget(m_outline);
    column->addWidget(m_stack, 1);

    const int start = std::clamp(lastTabCache().value_or(kPropertiesTab), kPropertiesTab, kOutlineTab);
    m_tabs->setCurrentIndex(start);
    m_stack->setCurrentIndex(start);
    connect(m_tabs, &QTabBar::currentChanged, this, &NoteEditorPropertiesPanel::onTabChanged);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &NoteEditorPropertiesPanel::updateTabLabels);
    // The icons are pictures in the theme's colour: drawn again for each theme.
    // The platform style drew the tab not chosen as a grey box filling its half of the panel up
    // to the panel's edge; the tabs are flat on the panel's surface, the chosen one underlined.
    ui_kit::ThemeBinding::bind(this, [this](const ui_kit::AppTheme& theme) {
        const ui_kit::AppColorScheme& scheme = theme.scheme;
        // The surface behind the transparent tabs, set again after every theme: a re-polish for
        // a new style sheet (a text size change) puts back the palette of the polish before.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, scheme.surface);
        setPalette(palette);
        const ui_kit::DesktopCompactContext metrics = ui_kit::DesktopCompactContext::of(this);
        m_tabs->setStyleSheet(
            QStringLiteral("QTabBar::tab { background: transparent; border: none;"
                           " border-bottom: 1px solid %1; color: %2; padding: 0 6px 1px 6px; min-height: %3px; }"
                           " QTabBar::tab:selected { border-bottom: 2px solid %4; padding-bottom: 0; color: %4; }"
                           " QTabBar::tab:hover:!selected { background: %5; }")
                .arg(ui_kit::AppStyle::cssColor(scheme.outlineVariant),
                     ui_kit::AppStyle::cssColor(scheme.onSurfaceVariant))
                .arg(std::lround(metrics.listTabBarHeight()) - 2)
                .arg(ui_kit::AppStyle::cssColor(scheme.primary), ui_kit::AppStyle::cssColor(scheme.onSurface, 0.08)));
        const int size = m_tabs->iconSize().width();
        const QColor colour = scheme.onSurfaceVariant;
        m_tabIcons = {ui_kit::AppIcons::icon(ui_kit::AppIcon::info, colour, size),
                      ui_kit::AppIcons::icon(ui_kit::AppIcon::note, colour, size)};
        updateTabLabels();
    });
    // Read after the first build, as the store would answer; the panel starts on the cache.
    QTimer::singleShot(0, this, &NoteEditorPropertiesPanel::readLastTab);
}

NoteEditorPropertiesPanel::~NoteEditorPropertiesPanel()
{
    disconnect(m_tabs, nullptr, this, nullptr);
}

int NoteEditorPropertiesPanel::currentTab() const
{
    return m_tabs->currentIndex();
}

void NoteEditorPropertiesPanel::setCurrentTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

void NoteEditorPropertiesPanel::readLastTab()
{
    std::optional<qint64> stored;
    try {
        if (m_services.preferences != nullptr) {
            stored = m_services.preferences->getInt(kLastTabPreferenceKey);
        }
    } catch (const std::exception& error) {
        qCWarning(lcPropertiesPanel) << "last tab read failed:" << error.what();
        lastTabCache() = kPropertiesTab;
        return;
    }
    if (!stored || *stored < kPropertiesTab || *stored > kOutlineTab) {
        lastTabCache() = kPropertiesTab;
        return;
    }
    const int index = static_cast<int>(*stored);
    lastTabCache() = index;
    if (m_tabs->currentIndex() != index) {
        m_settingFromPreference = true;
        m_tabs->setCurrentIndex(index);
        m_settingFromPreference = false;
    }
}

void NoteEditorPropertiesPanel::onTabChanged(int index)
{
    // A list or popover opened from the tab being left would float over the other one.
    ui_kit::AppAnchoredDropdownOverlay::dismissAnyOpen();
    ui_kit::AppAnchoredPopover::dismissAnyOpen();
    m_stack->setCurrentIndex(index);
    if (m_settingFromPreference || index < 0) {
        return;
    }
    try {
        if (m_services.preferences != nullptr) {
            m_services.preferences->setInt(kLastTabPreferenceKey, index);
        }
        lastTabCache() = index;
    } catch (const std::exception& error) {
        qCWarning(lcPropertiesPanel) << "last tab write failed:" << error.what();
    }
}

void NoteEditorPropertiesPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTabLabels();
}

void NoteEditorPropertiesPanel::updateTabLabels()
{
    const std::array<QString, kTabCount> labels = {platform::localized("Properties", "属性"),
                                                   platform::localized("Outline", "大纲")};
    for (int i = 0; i < kTabCount; ++i)
        m_tabs->setTabToolTip(i, labels.at(size_t(i)));
    // Each tab has an even share of the panel. Labels show whenever they fit it whole, in the
    // bar's font and padding: with their icons when there is room for both, alone when only
    // the words fit; the icons stand alone only when not even the words would.
    const int share = width() / kTabCount;
    const auto showFits = [&](bool icons, bool words) {
        bool fits = true;
        for (int i = 0; i < kTabCount; ++i) {
            m_tabs->setTabIcon(i, icons ? m_tabIcons.at(size_t(i)) : QIcon());
            m_tabs->setTabText(i, words ? labels.at(size_t(i)) : QString());
            fits = fits && static_cast<const PanelTabBar*>(m_tabs)->wholeWidth(i) <= share;
        }
        return fits;
    };
    if (showFits(true, true)) {
        m_tabLook = TabLook::iconAndLabel;
    } else if (showFits(false, true)) {
        m_tabLook = TabLook::label;
    } else {
        showFits(true, false);
        m_tabLook = TabLook::icon;
    }
}

} // namespace mirt::properties

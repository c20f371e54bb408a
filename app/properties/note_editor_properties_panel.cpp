#include "properties/note_editor_properties_panel.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/preferences_store.h"
#include "properties/note_editor_properties.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/app_anchored_popover.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

MIRT_LOGGING_CATEGORY(lcPropertiesPanel, "mirt.properties.panel")

namespace mirt::properties {

namespace {
std::optional<int>& lastTabCache()
{
    static std::optional<int> cache;
    return cache;
}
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
    setObjectName(QStringLiteral("note_editor_properties_panel"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui_kit::AppThemeNotifier::of(this).scheme.surface);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("properties_panel_tabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setDocumentMode(true);
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    const int iconSize = static_cast<int>(std::lround(compact.listTabSecondaryIconSize()));
    m_tabs->setIconSize(QSize(iconSize, iconSize));
    const QColor iconColor = ui_kit::AppThemeNotifier::of(this).scheme.onSurfaceVariant;
    m_tabs->addTab(ui_kit::AppIcons::icon(ui_kit::AppIcon::info, iconColor, iconSize), QString());
    m_tabs->addTab(ui_kit::AppIcons::icon(ui_kit::AppIcon::note, iconColor, iconSize), QString());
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
    updateTabLabels();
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
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(this);
    m_showLabels = width() / 2.0 >= compact.listTabTextMinSlotWidth();
    m_tabs->setTabText(kPropertiesTab, m_showLabels ? platform::localized("Properties", "属性") : QString());
    m_tabs->setTabText(kOutlineTab, m_showLabels ? platform::localized("Outline", "大纲") : QString());
    m_tabs->setTabToolTip(kPropertiesTab, platform::localized("Properties", "属性"));
    m_tabs->setTabToolTip(kOutlineTab, platform::localized("Outline", "大纲"));
}

} // namespace mirt::properties

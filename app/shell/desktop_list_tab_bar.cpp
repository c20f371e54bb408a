/*
 * Shows two checkable buttons whose checked marks are derived from the layout notifier's list tab.
 * A click hands the choice to the notifier, after which sync() reads the state back and sets both
 * buttons; the same sync() follows state and language changes. Colours come from applyTheme(),
 * which runs again on style and palette changes and leaves the divider colour for paintEvent().
 */
#include "shell/desktop_list_tab_bar.h"

#include "platform/localized_text.h"
#include "shell/desktop_layout_notifier.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace mirt::shell {

DesktopListTabBar::DesktopListTabBar(DesktopLayoutNotifier& layout, QWidget* parent)
    : QWidget(parent), m_layout(&layout)
{
    setObjectName(QStringLiteral("DesktopListTabBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);
    m_notes = new QPushButton(this);
    m_notes->setObjectName(QStringLiteral("ListTabNotes"));
    m_publish = new QPushButton(this);
    m_publish->setObjectName(QStringLiteral("ListTabPublish"));
    for (QPushButton* button : {m_notes, m_publish}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(button, 1);
    }
    connect(m_notes, &QPushButton::clicked, this, [this] {
        if (m_layout)
            m_layout->setListTab(DesktopListTab::notes);
        // Qt unchecks a checkable button that is clicked while checked, and setListTab() drops an
        // unchanged tab without announcing it. This call is what checks the button again in that
        // case.
        sync();
    });
    connect(m_publish, &QPushButton::clicked, this, [this] {
        if (m_layout)
            m_layout->setListTab(DesktopListTab::publish);
        sync();
    });
    connect(&layout, &platform::NotifierBase::changed, this, &DesktopListTabBar::sync);
    applyTheme();
    platform::followLanguage(this, [this] { sync(); });
}

void DesktopListTabBar::sync()
{
    m_notes->setText(platform::localized("Notes", "笔记"));
    m_publish->setText(platform::localized("Publish", "发布"));
    // Once the notifier is destroyed the guarded pointer is null and the bar falls back to showing
    // the notes tab as selected.
    const bool publish = m_layout && m_layout->state().listTab == DesktopListTab::publish;
    // setChecked() does not emit clicked, so the click handlers are not entered again from here.
    m_notes->setChecked(!publish);
    m_publish->setChecked(publish);
}

void DesktopListTabBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Setting the style sheet in applyTheme() makes Qt send a StyleChange to this widget; without
    // the flag that event would call applyTheme() again without end.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) &&
        !m_applyingTheme)
        applyTheme();
}

void DesktopListTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A line one pixel high along the top edge, across the full width.
    painter.fillRect(QRect(0, 0, width(), 1), m_divider);
}

void DesktopListTabBar::applyTheme()
{
    m_applyingTheme = true;
    const auto scheme = ui_kit::AppThemeNotifier::of(this).scheme;
    m_divider = scheme.outlineVariant;
    // The arguments fill %1 to %4 in order: normal text, hover background, checked background,
    // checked text.
    setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; background: "
                                 "transparent; color: %1; }"
                                 "QPushButton:hover { background: %2; }"
                                 "QPushButton:checked { background: %3; color: %4; "
                                 "font-weight: 600; }")
                      .arg(scheme.onSurfaceVariant.name(), scheme.surfaceContainerHigh.name(),
                           scheme.secondaryContainer.name(), scheme.onSecondaryContainer.name()));
    update();
    m_applyingTheme = false;
}

} // namespace mirt::shell

/*
 * Lays a cover with a spinner card over the hosted child for as long as the processing state is
 * active. Both the notifier's change signal and the constructor go through refresh(), which
 * creates the cover on first need and afterwards only shows or hides it. The cover is in no
 * layout, so refresh() and resizeEvent() keep its geometry equal to the widget's.
 */
#include "shell/share_intent_listener.h"

#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "shell/busy_spinner.h"
#include "shell/share_intent_processing_notifier.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace mirt::shell {

ShareIntentListener::ShareIntentListener(platform::ProviderContainer& container,
                                         ChildBuilder buildChild, QWidget* parent)
    : AppHostView(QStringLiteral("ShareIntentListener"), std::move(buildChild), parent),
      m_processing(container.read(shareIntentProcessingProvider))
{
    // Connected first, then refreshed once by hand: processing that is already active would send
    // no further signal.
    connect(&m_processing, &platform::NotifierBase::changed, this, &ShareIntentListener::refresh);
    refresh();
}

bool ShareIntentListener::isOverlayShown() const
{
    // Asks whether the cover would show if this widget did, so the answer holds even while the
    // window itself is hidden.
    return m_overlay && m_overlay->isVisibleTo(this);
}

void ShareIntentListener::refresh()
{
    // The cover is hidden, not deleted, so that the next share can use it again.
    if (!m_processing.state().isActive) {
        if (m_overlay) {
            m_overlay->hide();
        }
        return;
    }
    if (!m_overlay) {
        // Theme colours and text are taken here, once, when the cover is first made.
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
        m_overlay = new QWidget(this);
        m_overlay->setAttribute(Qt::WA_StyledBackground);
        m_overlay->setStyleSheet(QStringLiteral("background: %1;")
                                     .arg(ui_kit::AppStyle::cssColor(theme.scheme.scrim, 0.35)));
        auto* card = new QFrame(m_overlay);
        // The cover's style has no selector and so reaches its children too; the card therefore
        // sets its own background and keeps its labels transparent.
        card->setStyleSheet(
            QStringLiteral("QFrame { background: %1; border-radius: 12px; } QLabel { color: %2; "
                           "background: transparent; }")
                .arg(ui_kit::AppStyle::cssColor(theme.scheme.surface),
                     ui_kit::AppStyle::cssColor(theme.scheme.onSurface)));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(20, 16, 20, 16);
        row->setSpacing(12);
        auto* spinner = new BusySpinner(18, card);
        spinner->setColor(theme.scheme.primary);
        row->addWidget(spinner);
        const auto language = platform::ActiveLocalization::instance().kind();
        row->addWidget(new QLabel(
            language ? platform::localized(language, QStringLiteral("Processing shared content..."),
                                           QStringLiteral("正在处理分享内容…"))
                     : QStringLiteral("Processing..."),
            card));
        auto* centre = new QVBoxLayout(m_overlay);
        centre->addWidget(card, 0, Qt::AlignCenter);
    }
    // Raised each time, since child widgets created after the cover would otherwise lie above it.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    m_overlay->show();
}

void ShareIntentListener::resizeEvent(QResizeEvent* event)
{
    AppHostView::resizeEvent(event);
    if (m_overlay) {
        m_overlay->setGeometry(rect());
    }
}

} // namespace mirt::shell

/*
 * Lays out two text buttons by hand, side by side when they fit and stacked when they do not. The
 * private place method holds the whole rule: the size queries call it just to measure, and
 * resizeEvent calls it to move the buttons, so the reported height and the actual layout agree.
 * Opening uses the address filter of DeployUrlIconActions, and copying confirms with a toast.
 */
#include "publish/deploy/deploy_url_link_actions.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "publish/deploy/deploy_url_icon_actions.h"
#include "ui_kit/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcDeployUrlLinks, "mirt.publish.url_links")

namespace mirt::publish {

namespace {
// The full gap separates the buttons on one line; stacked, they are half of it apart, which is 4.
constexpr int kLinkActionGap = 8;
}

DeployUrlLinkActions::DeployUrlLinkActions(QString url, platform::AddressOpener& opener,
                                           QWidget* parent)
    : QWidget(parent), m_url(std::move(url))
{
    setObjectName(QStringLiteral("DeployUrlLinkActions"));
    m_open = new QPushButton(platform::localized("Open link", "打开链接"), this);
    m_open->setObjectName(QStringLiteral("DeployUrlOpenLink"));
    m_open->setProperty("variant", QStringLiteral("text"));
    m_open->setCursor(Qt::PointingHandCursor);
    m_copy = new QPushButton(platform::localized("Copy link", "复制地址"), this);
    m_copy->setObjectName(QStringLiteral("DeployUrlCopyLink"));
    m_copy->setProperty("variant", QStringLiteral("text"));
    m_copy->setCursor(Qt::PointingHandCursor);
    // The opener is held by reference and must live at least as long as this widget.
    connect(m_open, &QPushButton::clicked, this,
            [this, &opener] { DeployUrlIconActions::openAddress(m_url, opener); });
    connect(m_copy, &QPushButton::clicked, this, &DeployUrlLinkActions::copy);
    // The flag matches hasHeightForWidth and tells a surrounding layout that the height depends on
    // the width it grants.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// With buttons of 80 x 30 and 90 x 30, one line needs 80 + 8 + 90 = 178. At 178 the answer is 30;
// at 177 the copy button moves to y = 34 and the answer is 64.
int DeployUrlLinkActions::place(int width, bool apply) const
{
    const QSize open = m_open->sizeHint();
    const QSize copy = m_copy->sizeHint();
    const bool oneLine = open.width() + kLinkActionGap + copy.width() <= width;
    // Size queries pass false, so asking about a width never moves the buttons.
    if (apply) {
        m_open->setGeometry(QRect(QPoint(0, 0), open));
        m_copy->setGeometry(oneLine ? QRect(QPoint(open.width() + kLinkActionGap, 0), copy)
                                    : QRect(QPoint(0, open.height() + kLinkActionGap / 2), copy));
    }
    return oneLine ? std::max(open.height(), copy.height())
                   : open.height() + kLinkActionGap / 2 + copy.height();
}

int DeployUrlLinkActions::heightForWidth(int width) const
{
    return place(width, false);
}

QSize DeployUrlLinkActions::sizeHint() const
{
    // This is exactly the one-line threshold, so the preferred size has both buttons side by side.
    const int width = m_open->sizeHint().width() + kLinkActionGap + m_copy->sizeHint().width();
    return {width, place(width, false)};
}

QSize DeployUrlLinkActions::minimumSizeHint() const
{
    // The wider button sets the least width. The height is computed for that width and so covers
    // the stacked form.
    const int width = std::max(m_open->sizeHint().width(), m_copy->sizeHint().width());
    return {width, place(width, false)};
}

void DeployUrlLinkActions::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout object manages the buttons, so they get their geometry here on each resize.
    place(width(), true);
}

void DeployUrlLinkActions::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        qCWarning(lcDeployUrlLinks) << "Copying the link failed: no clipboard";
        return;
    }
    clipboard->setText(m_url, QClipboard::Clipboard);
    QPointer<DeployUrlLinkActions> guard(this);
    // Deferred to the next event loop pass; the guard and the visibility test drop the toast if
    // the widget has gone or been hidden by then.
    QTimer::singleShot(0, this, [guard] {
        if (guard && guard->isVisible())
            ui_kit::showToast(guard, platform::localized("Link copied", "链接已复制"),
                              ui_kit::ToastKind::info);
    });
}

} // namespace mirt::publish

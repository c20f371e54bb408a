/*
 * Shows an address as a pair of icon buttons that open or copy it. Both buttons come from one
 * helper that takes colour from the current theme. Opening goes through the static openAddress,
 * which filters the address before handing it to the opener, while copying writes the text to the
 * clipboard and confirms with a toast.
 */
#include "publish/deploy/deploy_url_icon_actions.h"

#include "platform/address_opener.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "publish/publish_icons.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>

MIRT_LOGGING_CATEGORY(lcDeployUrlActions, "mirt.publish.url_actions")

namespace mirt::publish {

namespace {

constexpr int kUrlActionIconSize = 18;
// An icon of 18 centred in a button of 30 leaves 6 on each side.
constexpr int kUrlActionButtonSize = 30;

// The icon is passed as a function because its colour is known only after the theme has been
// looked up in here.
QToolButton* makeUrlActionButton(QWidget* parent,
                                 const std::function<QIcon(const QColor&, int)>& icon,
                                 const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    // The button shows no text, so the tooltip also serves as the name that screen readers
    // announce.
    button->setAccessibleName(tooltip);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    // The softer variant colour is preferred; a scheme that leaves it unset falls back to the
    // plain surface colour.
    const QColor color = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant
                                                                 : theme.scheme.onSurface;
    button->setIcon(icon(color, kUrlActionIconSize));
    button->setIconSize(QSize(kUrlActionIconSize, kUrlActionIconSize));
    button->setFixedSize(kUrlActionButtonSize, kUrlActionButtonSize);
    return button;
}

} // namespace

DeployUrlIconActions::DeployUrlIconActions(QString url, platform::AddressOpener& opener,
                                           QWidget* parent)
    : QWidget(parent), m_url(std::move(url))
{
    setObjectName(QStringLiteral("DeployUrlIconActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_open = makeUrlActionButton(
        this,
        [](const QColor& color, int size) {
            return PublishIcons::icon(PublishIcons::Kind::openInNew, color, size);
        },
        platform::localized("Open link", "打开链接"));
    m_copy = makeUrlActionButton(
        this,
        [](const QColor& color, int size) {
            return ui_kit::AppIcons::icon(ui_kit::AppIcon::copy, color, size);
        },
        platform::localized("Copy link", "复制地址"));
    row->addWidget(m_open);
    row->addWidget(m_copy);
    // The opener is captured by reference and must outlive this widget. The connection itself ends
    // with the widget.
    connect(m_open, &QToolButton::clicked, this, [this, &opener] { openAddress(m_url, opener); });
    connect(m_copy, &QToolButton::clicked, this, &DeployUrlIconActions::copy);
}

// Static, so that other widgets can open an address under the same rules without creating these
// buttons.
void DeployUrlIconActions::openAddress(const QString& url, platform::AddressOpener& opener)
{
    // Strict parsing rejects malformed text where the default mode would try to correct it.
    // Surrounding blanks are trimmed first so that they alone do not make an address invalid.
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    // Only web and mail addresses leave the application; "javascript:" and the like never.
    if (!address.isValid() || !platform::AddressOpener::isOpenable(address)) {
        return;
    }
    if (!opener.open(address)) {
        qCWarning(lcDeployUrlActions).noquote()
            << QStringLiteral("Opening the link failed url=") + url;
    }
}

void DeployUrlIconActions::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        qCWarning(lcDeployUrlActions) << "Copying the link failed: no clipboard";
        return;
    }
    // The address is copied exactly as it was given, without the trimming that opening applies.
    clipboard->setText(m_url, QClipboard::Clipboard);
    QPointer<DeployUrlIconActions> guard(this);
    // The toast waits for the next pass of the event loop. By then the widget may be gone or
    // hidden, and in both cases no toast is shown.
    QTimer::singleShot(0, this, [guard] {
        if (guard && guard->isVisible())
            ui_kit::showToast(guard, platform::localized("Link copied", "链接已复制"),
                              ui_kit::ToastKind::info);
    });
}

} // namespace mirt::publish

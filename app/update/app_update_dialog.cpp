/*
 * Builds the update dialog over the controller's session state and keeps no update state of its
 * own. Each change signal from the controller or the language leads to refresh(), which rewrites
 * every text and button from the current state, and button presses go back to the controller,
 * whose next change redraws the dialog. open() places the widget on a modal overlay once, and
 * closing by the user, by the overlay or by a phase that needs no dialog ends in a single
 * finished() signal. A mandatory offer can't be dismissed from the barrier, Escape or a secondary
 * button.
 */
#include "update/app_update_dialog.h"

#include "platform/localized_text.h"
#include "preview/file_manager_reveal.h"
#include "ui_kit/toast.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_overlay.h"
#include "update/app_update_controller.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace mirt::update {

namespace {

constexpr int kUpdateDialogPadding = 24;
constexpr int kUpdateDialogGap = 16;
constexpr double kUpdateBarrierOpacity = 0.40;
// Resolution of the progress bar: a fraction of 0.5 becomes step 500 of 1000.
constexpr int kProgressSteps = 1000;

// Follows the language chosen in the app, not the system locale, so the release notes match the
// dialog's own texts. Anything but Chinese reads the English notes.
QLocale interfaceLocale()
{
    return platform::isChinese(platform::ActiveLocalization::instance().kind())
               ? QLocale(QLocale::Chinese, QLocale::China)
               : QLocale(QLocale::English);
}

bool mandatoryOffer(const AppUpdateSessionState& state)
{
    return state.isBlockingMandatory();
}

// Takes its arguments by value because they must live in the coroutine frame across the await. The
// caller drops the task, so a standard exception is caught here and passed to onError; otherwise
// nobody would hear of the failure.
QCoro::Task<void> revealInFileManager(QString path, std::function<void(const QString&)> onError)
{
    try {
        co_await preview::FileManagerReveal::reveal(path);
    } catch (const std::exception& error) {
        if (onError) {
            onError(QString::fromUtf8(error.what()));
        }
    }
}

QPushButton* makeButton(const char* variant, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    // An auto-default button inside a QDialog is pressed by Enter; this keeps that from starting
    // an update by accident.
    button->setAutoDefault(false);
    return button;
}

} // namespace

AppUpdateDialog::AppUpdateDialog(AppUpdateController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("AppUpdateDialog"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kUpdateDialogPadding, kUpdateDialogPadding, kUpdateDialogPadding,
                               kUpdateDialogPadding);
    column->setSpacing(kUpdateDialogGap);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("AppUpdateDialogTitle"));
    // Version and notes come from the release manifest, so they are shown as plain text: markup in
    // them appears as typed characters instead of being rendered.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    m_bodyScroll = new QScrollArea(this);
    m_bodyScroll->setObjectName(QStringLiteral("AppUpdateDialogBody"));
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
    // The label takes the viewport's width, so long notes wrap and scroll vertically only, which
    // suits the horizontal scroll bar being off.
    m_bodyScroll->setWidgetResizable(true);
    m_bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyScroll->viewport()->setAutoFillBackground(false);
    m_body = new QLabel;
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_body->setAutoFillBackground(false);
    m_bodyScroll->setWidget(m_body);
    column->addWidget(m_bodyScroll, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("AppUpdateDialogProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    column->addWidget(m_progress);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->setContentsMargins(0, 8, 0, 0);
    m_skip = makeButton("text", this);
    m_skip->setObjectName(QStringLiteral("AppUpdateDialogSkip"));
    m_later = makeButton("text", this);
    m_later->setObjectName(QStringLiteral("AppUpdateDialogLater"));
    m_primary = makeButton("filled", this);
    m_primary->setObjectName(QStringLiteral("AppUpdateDialogPrimary"));
    actions->addWidget(m_skip);
    actions->addStretch(1);
    actions->addWidget(m_later);
    actions->addWidget(m_primary);
    column->addLayout(actions);

    connect(m_skip, &QPushButton::clicked, this,
            [this] { m_controller.ignoreThisReleaseAndDismiss(); });
    // One button serves two dismissals: a package that is ready is put off through
    // dismissInstallReady(), any other offer through dismissOptionalDiscovery(). The phase is read
    // at the click, since it may have changed since the dialog opened.
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (m_controller.state().phase == AppUpdatePhase::sideloadReady) {
            m_controller.dismissInstallReady();
        } else {
            m_controller.dismissOptionalDiscovery();
        }
    });
    connect(m_primary, &QPushButton::clicked, this, [this] { pressPrimary(); });
    connect(&m_controller, &platform::NotifierBase::changed, this, [this] { refresh(); });
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] { refresh(); });

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    applyTheme();
    // Comes last because it touches every widget made above. If the phase already calls for no
    // dialog, it runs close() from here: the object is marked finished and scheduled for deletion,
    // and a later open() does nothing.
    refresh();
}

QString AppUpdateDialog::title() const
{
    return m_title->text();
}

QString AppUpdateDialog::body() const
{
    return m_body->text();
}

// Rebuilds the whole view from the state, with no memory of the previous one, so it can run any
// number of times and in any phase. Each branch therefore has to set or hide every widget it
// affects.
void AppUpdateDialog::refresh()
{
    const AppUpdateSessionState& state = m_controller.state();
    if (!isDialogPhase(state.phase)) {
        close();
        return;
    }
    // A dialog phase without a release has nothing to show, so the content is emptied and hidden
    // while the dialog stays; the code below dereferences the release.
    if (!state.release) {
        m_title->clear();
        m_body->clear();
        m_progress->hide();
        m_skip->hide();
        m_later->hide();
        m_primary->hide();
        return;
    }
    const LatestRelease& release = *state.release;
    const QString& version = release.manifest.version;
    const bool ready = state.phase == AppUpdatePhase::sideloadReady;
    const bool mandatory = mandatoryOffer(state);
    const bool downloading = state.phase == AppUpdatePhase::sideloadDownloading;
    // The path is part of the condition because the body text below dereferences it.
    const bool unopened = ready && state.installOpenFailed && state.localPath;

    // The order decides the title: a failed opening comes first, and a mandatory update that is
    // already downloaded reads as ready to install instead of as required.
    if (unopened) {
        m_title->setText(platform::localized("The update package could not be opened",
                                             "无法打开更新安装包"));
    } else if (mandatory && !ready) {
        m_title->setText(platform::localized("Update required", "需要更新才能继续使用"));
    } else if (ready) {
        m_title->setText(platform::localized("Ready to install ", "新版本已就绪 ") + version);
    } else {
        m_title->setText(platform::localized("New version ", "发现新版本 ") + version);
    }

    const QString notes = release.releaseNotesFor(interfaceLocale());
    // The notes are the default text. The first three branches replace them even when there are
    // some; the later ones only fill in for empty notes, so an optional offer with notes shows
    // those notes while it downloads.
    QString body = notes;
    if (unopened) {
        body = platform::localized(
                   "Nothing on this computer opens this kind of package. You can install it "
                   "yourself; it lies at:\n",
                   "此电脑上没有能打开这类安装包的应用，可自行安装。安装包位于：\n") +
               *state.localPath;
    } else if (mandatory && !ready) {
        body = platform::localized("This version is no longer supported. Please update to " +
                                       version + " to continue.",
                                   "当前版本已不再受支持，请更新至 " + version + " 后继续。");
    } else if (ready) {
        body = platform::localized("The update package is ready. Tap Install to update.",
                                   "安装包已下载完成，点击立即安装完成更新。");
    } else if (notes.isEmpty() && downloading) {
        body = platform::localized("Downloading update package…", "正在下载更新包…");
    } else if (notes.isEmpty() && state.phase == AppUpdatePhase::sideloadPrompt) {
        body = platform::localized("Tap Update now to download and verify the package.",
                                   "点击「立即更新」下载并校验安装包。");
    } else if (notes.isEmpty() && state.phase == AppUpdatePhase::storeOffer) {
        body = platform::localized("A newer version is available in the app store.",
                                   "应用商店中有新版本可用。");
    }
    m_body->setText(body);

    m_progress->setVisible(downloading);
    if (state.downloadProgress) {
        m_progress->setRange(0, kProgressSteps);
        // The fraction is clamped before scaling, then cut to a whole step: 0.4256 gives 425, and
        // 1.2 gives 1000.
        m_progress->setValue(int(std::clamp(*state.downloadProgress, 0.0, 1.0) * kProgressSteps));
    } else {
        m_progress->setRange(0, 0); // runs without a known total
    }

    m_skip->setText(platform::localized("Skip this version", "忽略此版本"));
    // Skipping is offered only before a package is ready, and neither this button nor the next one
    // appears for a mandatory update, which leaves the primary button alone.
    m_skip->setVisible(!mandatory && !ready);
    m_later->setText(unopened ? platform::localized("Close", "关闭")
                              : platform::localized("Later", "稍后"));
    m_later->setVisible(!mandatory);
    m_primary->show();
    if (downloading) {
        m_primary->setText(platform::localized("Downloading…", "下载中…"));
    } else if (unopened) {
        m_primary->setText(platform::localized("Show in Folder", "显示位置"));
    } else if (ready) {
        m_primary->setText(platform::localized("Install now", "立即安装"));
    } else {
        m_primary->setText(platform::localized("Update now", "立即更新"));
    }
    // The button is off during a download. In the two offer phases it depends on the release
    // having somewhere to go: a store address or a package to download. A ready package keeps it
    // on.
    bool enabled = !downloading;
    if (state.phase == AppUpdatePhase::storeOffer) {
        enabled = m_controller.launchTargets().hasStoreLaunchUri(release);
    } else if (state.phase == AppUpdatePhase::sideloadPrompt) {
        enabled = UpdateLaunchTargets::hasSideloadArtifact(release);
    }
    m_primary->setEnabled(enabled);
    // New text may need another height, so the body is measured before the overlay places the
    // dialog again.
    limitBodyHeight();
    if (m_overlay) {
        m_overlay->relayout();
    }
}

// The primary button's meaning follows the phase at the moment of the click. The store and
// download calls return without waiting here; their results come back through refresh().
void AppUpdateDialog::pressPrimary()
{
    switch (m_controller.state().phase) {
    case AppUpdatePhase::storeOffer:
        m_controller.confirmStoreUpdate();
        break;
    case AppUpdatePhase::sideloadPrompt:
        (void)m_controller.startSideloadDownloadIfNeeded();
        break;
    case AppUpdatePhase::sideloadReady: {
        if (m_controller.state().installOpenFailed) {
            revealPackage();
            break;
        }
        // The coroutine is a lambda without captures, and gets what it needs as parameters: those
        // are copied into its frame, while captures would die with the temporary lambda at the
        // first suspension. The guarded pointer turns null if the dialog is destroyed during the
        // wait, and it is tested before the controller is read.
        QPointer<AppUpdateDialog> self(this);
        (void)[](QPointer<AppUpdateDialog> dialog,
                 AppUpdateController* controller) -> QCoro::Task<void> {
            co_await controller->confirmInstallDownloaded();
            // Left open when nothing opened the package: it now says where the package is.
            if (dialog && !controller->state().installOpenFailed) {
                dialog->close();
            }
        }(self, &m_controller);
        break;
    }
    default:
        break;
    }
}

void AppUpdateDialog::revealPackage()
{
    // A copy, so the path stays valid whatever happens to the state while the folder is being
    // opened.
    const auto path = m_controller.state().localPath;
    if (!path) {
        return;
    }
    QPointer<AppUpdateDialog> self(this);
    // May run after the dialog is gone, hence the guarded pointer. The toast goes on the host
    // window when the dialog is still embedded in one, and otherwise through the overload that
    // takes no window.
    auto onError = [self](const QString& error) {
        const QString text = platform::localized("Operation failed: ", "操作失败：") + error;
        if (self && self->window() != nullptr && self->window() != self) {
            ui_kit::showToast(self->window(), text, ui_kit::ToastKind::error);
        } else {
            ui_kit::showToast(text, ui_kit::ToastKind::error);
        }
    };
    // A function set in m_reveal takes the place of the file manager call and receives the same
    // error callback.
    if (m_reveal) {
        m_reveal(*path, std::move(onError));
    } else {
        (void)revealInFileManager(*path, std::move(onError));
    }
}

// Reached from the barrier and Escape. It tells the controller nothing itself; listeners learn of
// the dismissal through finished().
void AppUpdateDialog::dismissByUser()
{
    if (mandatoryOffer(m_controller.state())) {
        return;
    }
    close();
}

void AppUpdateDialog::open(QWidget* context)
{
    // Opens at most once: a dialog that is showing or has finished ignores the call, as does one
    // given no context widget.
    if (m_overlay || m_finished || context == nullptr) {
        return;
    }
    auto* overlay = new ui_kit::ModalOverlay(context);
    overlay->setObjectName(QStringLiteral("AppUpdateDialogLayer"));
    m_overlay = overlay;
    applyTheme();
    QColor barrier = ui_kit::AppThemeNotifier::of(context).scheme.scrim;
    // A theme may leave the scrim colour unset; black stands in for it, and the opacity is applied
    // to either.
    if (!barrier.isValid()) {
        barrier = Qt::black;
    }
    barrier.setAlphaF(float(kUpdateBarrierOpacity));
    overlay->setBarrierColor(barrier);
    overlay->setSurface(this, [](const QRect& area, const QWidget& surface) {
        const int available = std::max(0, area.width() - 2 * kWindowMargin);
        // The minimum width wins over the window margins, but the area's own width wins over both,
        // so the dialog never sticks out of a narrow window. The height below is capped by the
        // area in the same way.
        const int width = std::min({kMaxWidth, std::max(kMinWidth, available), area.width()});
        const int height = surface.hasHeightForWidth() ? surface.heightForWidth(width)
                                                       : surface.sizeHint().height();
        QRect r(0, 0, width, std::min(height, area.height()));
        r.moveCenter(area.center());
        return r;
    });
    connect(overlay, &ui_kit::ModalOverlay::barrierPressed, this, [this] { dismissByUser(); });
    connect(overlay, &ui_kit::ModalOverlay::escapePressed, this, [this] { dismissByUser(); });
    // Covers an overlay that closes on its own. When close() started it, m_finished is already set
    // and the signal isn't sent twice.
    connect(overlay, &ui_kit::ModalOverlay::closed, this, [this] {
        if (!m_finished) {
            m_finished = true;
            emit finished();
        }
    });
    overlay->open();
    show();
    // The first measurement in the window it is shown in; the overlay then places the dialog with
    // the corrected body height.
    limitBodyHeight();
    overlay->relayout();
    setFocus(Qt::PopupFocusReason);
}

void AppUpdateDialog::close()
{
    if (m_finished) {
        return;
    }
    ui_kit::ModalOverlay* overlay = m_overlay;
    // Both members are set before the signal and before the overlay closes, so a listener that
    // calls close() again, or the overlay's closed signal, finds the work done.
    m_overlay = nullptr;
    m_finished = true;
    emit finished();
    if (overlay != nullptr) {
        overlay->close();
    } else {
        // Without an overlay nothing else takes the dialog away, so it deletes itself, deferred
        // because the call may come from one of its own signal handlers or its constructor.
        deleteLater();
    }
}

// Gives the body exactly the height its text needs, up to a share of the window, beyond which it
// scrolls. The floor of 48 applies to the limit, not the result: text needing 30 pixels gets 30.
void AppUpdateDialog::limitBodyHeight()
{
    const QWidget* top = window();
    // Before the dialog is embedded it is its own window, whose height says nothing about the
    // host, so 800 is assumed.
    const int windowHeight = top != nullptr && top != this ? top->height() : 800;
    const int limit = std::max(48, int(windowHeight * kBodyMaxHeightFraction));
    // The text runs between the side paddings: a dialog 560 wide, if that is above kMinWidth,
    // leaves 560 - 48 = 512.
    const int width = std::max(kMinWidth, this->width()) - 2 * kUpdateDialogPadding;
    const int wanted = m_body->heightForWidth(width);
    const int height = std::min(limit, wanted > 0 ? wanted : m_body->sizeHint().height());
    // Ends the cycle in which a new height causes a relayout, the relayout a resize event, and
    // that event another call here.
    if (height == m_bodyScroll->height() && m_bodyScroll->minimumHeight() == height) {
        return;
    }
    // The relayout waits for the next turn of the event loop, since this can run inside a resize
    // event, and is dropped if the dialog is destroyed first. The overlay is tested again because
    // it may have closed by then.
    m_bodyScroll->setFixedHeight(height);
    // The text's height depends on the width the layer gave the dialog: place it again.
    QTimer::singleShot(0, this, [this] {
        if (m_overlay) {
            m_overlay->relayout();
        }
    });
}

void AppUpdateDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    limitBodyHeight();
}

// Only the rounded shape is filled, so the corners stay clear and the shadow effect follows the
// outline. The theme is read at each paint.
void AppUpdateDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), ui_kit::ModalLayout::kCornerRadius,
                        ui_kit::ModalLayout::kCornerRadius);
    painter.fillPath(path, theme.scheme.surfaceContainerHigh);
}

void AppUpdateDialog::applyTheme()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QFont titleFont = theme.font(ui_kit::AppTextRole::titleLarge);
    titleFont.setWeight(QFont::Weight(theme.controls.dialogTitleWeight));
    m_title->setFont(titleFont);
    m_body->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(titlePalette);
    QPalette bodyPalette = m_body->palette();
    bodyPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_body->setPalette(bodyPalette);
    // The notes lie on the dialog's own surface, not on a field of their own.
    m_bodyScroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QLabel "
        "{ background: transparent; border: none; }"));
}

} // namespace mirt::update

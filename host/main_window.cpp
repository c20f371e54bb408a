#include "main_window.h"

#include "app_delegate.h"
#include "loading_spinner.h"
#include "main_menu.h"
#include "plugin_registrant.h"
#include "platform/config_paths.h"
#include "platform/method_channel.h"
#include "shell/app_engine_view.h"
#include "ui_kit/app_style.h"
#include "ui_kit/theme_binding.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The frame is kept between launches under the autosave name, beside the preferences.
QString frameKey()
{
    return MainWindow::kFrameAutosaveName + QStringLiteral("/frame");
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Mirt Note"));
    setUp();
}

MainWindow::~MainWindow() = default;

void MainWindow::setUp()
{
    m_engineView = new mirt::shell::AppEngineView(this);
    const QRect frame = geometry();
    setCentralWidget(m_engineView);
    setGeometry(frame);

    const QColor background = palette().color(QPalette::Window);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, background);
    setPalette(windowPalette);
    m_engineView->setBackgroundColor(background);
    // The launch colour lasts until the application installs its theme; from then on what
    // shows through the pages (a scroll bar's gutter) is the theme's page colour.
    connect(&mirt::ui_kit::ThemeBinding::instance(), &mirt::ui_kit::ThemeBinding::installed, this,
            [this] {
                if (const auto& theme = mirt::ui_kit::AppStyle::appliedTheme()) {
                    QPalette themed = palette();
                    themed.setColor(QPalette::Window, theme->scheme.background);
                    setPalette(themed);
                    m_engineView->setBackgroundColor(theme->scheme.background);
                }
            });

    addLoadingView(m_engineView, background);

    // The application never waits for an answer here, so none is ever sent.
    QPointer<MainWindow> weakWindow(this);
    m_engineView->messenger().setMessageHandler(
        kLoadingCompleteChannel,
        [weakWindow](const QByteArray& message, const mirt::platform::BinaryReply&) {
            const auto call = mirt::platform::MethodChannel::decodeCall(message);
            if (call.method == QLatin1String("ready") && weakWindow) {
                weakWindow->removeLoadingView();
            }
        });

    registerGeneratedPlugins(m_engineView->pluginRegistry());

    // The menu bar: the application menu and the View menu with the panel toggles.
    MainMenu::populate(*menuBar(), windowTitle());
    if (auto* delegate = AppDelegate::instance()) {
        delegate->attachMainWindow(*this);
        delegate->registerMenuChannel(m_engineView->messenger());
    }

    setMinimumSize(kMinimumWidth, kMinimumHeight);
    restoreFrame();
}

void MainWindow::addLoadingView(QWidget* target, const QColor& background)
{
    auto* overlay = new QWidget(target);
    overlay->setObjectName(QStringLiteral("loadingView"));
    overlay->setAutoFillBackground(true);
    QPalette overlayPalette = overlay->palette();
    overlayPalette.setColor(QPalette::Window, background);
    overlay->setPalette(overlayPalette);
    overlay->setGeometry(target->rect());

    auto* spinner = new LoadingSpinner(overlay);
    spinner->startAnimation();
    auto* layout = new QVBoxLayout(overlay);
    layout->addWidget(spinner, 0, Qt::AlignCenter);

    // The overlay follows the target's size like a flexible-width, flexible-height view.
    target->installEventFilter(this);
    overlay->raise();
    overlay->show();
    m_loadingView = overlay;
}

void MainWindow::removeLoadingView()
{
    if (!m_loadingView) {
        return;
    }
    QPointer<MainWindow> weakWindow(this);
    QTimer::singleShot(0, qApp, [weakWindow] {
        if (!weakWindow) {
            return;
        }
        if (weakWindow->m_loadingView) {
            weakWindow->m_loadingView->deleteLater();
            weakWindow->m_loadingView->hide();
            weakWindow->m_loadingView = nullptr;
        }
        weakWindow->raise();
        weakWindow->activateWindow();
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_loadingView && watched == m_engineView) {
        m_loadingView->setGeometry(m_engineView->rect());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::event(QEvent* event)
{
    // The first web view in the window switches it to a GPU surface, for which the system window
    // is made anew; the new one is not given the keyboard by itself, so every key would go
    // nowhere until a click. Ask for it back unless another window of ours has it.
    if (event->type() == QEvent::WinIdChange && isVisible()) {
        QWidget* active = QApplication::activeWindow();
        if (active == nullptr || active == this) {
            QPointer<MainWindow> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible())
                    self->activateWindow();
            });
        }
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
}

void MainWindow::restoreFrame()
{
    const QSettings settings(mirt::platform::ConfigPaths::preferencesFile(), QSettings::IniFormat);
    const QByteArray saved = settings.value(frameKey()).toByteArray();
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        resize(1200, 800);
    }
    // A frame kept from another arrangement of screens (a display unplugged, a lower
    // resolution) could open out of reach; it is pulled back whole onto a screen.
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        setGeometry(fitFrameToScreen(geometry(), screen->availableGeometry()));
}

QRect MainWindow::fitFrameToScreen(const QRect& frame, const QRect& available)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int x = std::clamp(frame.x(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(frame.y(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}

void MainWindow::saveFrame() const
{
    QSettings settings(mirt::platform::ConfigPaths::preferencesFile(), QSettings::IniFormat);
    settings.setValue(frameKey(), saveGeometry());
}

#include "shell/app_engine_view.h"

#include "platform/file_modes.h"
#include "platform/user_launcher.h"
#include "preview/preview_web_profile.h"
#include "preview/web_engine_compositing.h"
#include "shell/startup.h"

#include <QTimer>
#include <QVBoxLayout>

namespace mirt::shell {

namespace {
bool g_autoStart = true;
} // namespace

AppEngineView::AppEngineView(QWidget* parent) : QWidget(parent), m_registry(m_hostEnd)
{
    platform::LinkedBinaryMessenger::link(m_appEnd, m_hostEnd);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (g_autoStart) {
        QTimer::singleShot(0, this, [this] { startApplication(*this); });
    }
}

AppEngineView::~AppEngineView() = default;

void AppEngineView::prepareProcess()
{
    // Before anything sets a variable: programs started for the user get the environment as
    // given.
    platform::UserLauncher::rememberUserEnvironment();
    // Before anything is written: the program's files are the user's alone.
    platform::FileModes::keepNewFilesPrivate();
    // Web pages load local files through this scheme; it must exist before any web profile.
    preview::PreviewWebProfile::registerSchemeIfNeeded();
    preview::WebEngineCompositing::chooseForProcess();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void AppEngineView::setBackgroundColor(const QColor& color)
{
    QPalette viewPalette = palette();
    viewPalette.setColor(QPalette::Window, color);
    setPalette(viewPalette);
    setAutoFillBackground(true);
}

void AppEngineView::setRootView(QWidget* root)
{
    if (m_root == root) {
        return;
    }
    if (m_root) {
        m_root->deleteLater();
    }
    m_root = root;
    if (root) {
        layout()->addWidget(root);
        root->show();
    }
}

void AppEngineView::setAutoStart(bool autoStart)
{
    g_autoStart = autoStart;
}

} // namespace mirt::shell

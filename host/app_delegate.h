#pragma once

#include <QObject>

namespace mirt::platform {
class BinaryMessenger;
}

// The process-wide application policies and the launch steps that follow the main window.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate of this process, or none before it exists.
    [[nodiscard]] static AppDelegate* instance();

    // Closing the last window quits the application.
    [[nodiscard]] static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();

    // Installs the menu channel's handler once; later calls do nothing.
    void registerMenuChannel(mirt::platform::BinaryMessenger& messenger);
    [[nodiscard]] bool menuChannelHandlerInstalled() const { return m_menuChannelHandlerInstalled; }

private:
    bool m_menuChannelHandlerInstalled = false;
};

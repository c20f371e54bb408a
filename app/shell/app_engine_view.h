#pragma once

#include "platform/linked_binary_messenger.h"
#include "platform/plugin_registry.h"

#include <QColor>
#include <QWidget>
#include <memory>

namespace mirt::shell {

// The view that runs the application inside the host's window: it owns the application's end
// of the host link, hands the host its own end and a plug-in registry, and starts the
// application's start-up sequence in the next turn, once the host has installed its handlers.
class AppEngineView final : public QWidget {
    Q_OBJECT
public:
    explicit AppEngineView(QWidget* parent = nullptr);
    ~AppEngineView() override;

    // Process-wide set-up that must happen before the application object exists: the narrow
    // file mask, the environment kept for programs started for the user, the preview's scheme
    // and the web views' renderer. First thing in main.
    static void prepareProcess();

    // The host's end of the link; the host's channel handlers live here.
    [[nodiscard]] platform::BinaryMessenger& messenger() { return m_hostEnd; }
    // The application's end of the link.
    [[nodiscard]] platform::BinaryMessenger& appMessenger() { return m_appEnd; }
    [[nodiscard]] platform::PluginRegistry& pluginRegistry() { return m_registry; }

    void setBackgroundColor(const QColor& color);

    // Puts the application's root view in place of whatever the engine view showed.
    void setRootView(QWidget* root);
    [[nodiscard]] QWidget* rootView() const { return m_root; }

    // When false, the start-up sequence is not started by the constructor (tests drive it).
    static void setAutoStart(bool autoStart);

private:
    platform::LinkedBinaryMessenger m_appEnd;
    platform::LinkedBinaryMessenger m_hostEnd;
    platform::PluginRegistry m_registry;
    QWidget* m_root = nullptr;
};

} // namespace mirt::shell

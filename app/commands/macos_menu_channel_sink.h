#pragma once

#include "commands/macos_menu_sink.h"
#include "platform/linked_binary_messenger.h"
#include "platform/provider.h"

#include <QPointer>
#include <memory>

namespace mirt::commands {

// The menu sink over the host's menu channel "vesko_app/macos_menu" on the application's end
// of the host link. Without that end (no host in this process, or it has gone) every send
// finds no handler.
class MacosMenuChannelSink final : public MacosMenuSink {
public:
    explicit MacosMenuChannelSink(platform::LinkedBinaryMessenger* messenger);
    ~MacosMenuChannelSink() override;

    void syncMenu(const QVariantMap& payload, Done done) override;
    void setCallHandler(CallHandler handler) override;

private:
    QPointer<platform::LinkedBinaryMessenger> m_messenger;
};

// The sink of the application's menu bridge; start-up puts the host link's in place.
inline const platform::Provider<MacosMenuSink> macosMenuSinkProvider{
    "macosMenuSinkProvider",
    [](platform::ProviderContainer&) { return std::make_unique<MacosMenuChannelSink>(nullptr); }};

} // namespace mirt::commands

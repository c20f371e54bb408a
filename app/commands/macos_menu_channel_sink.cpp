/*
 * Carries the menu bridge's messages over a method channel and translates the channel's replies
 * into sink outcomes. A channel object is made for each use from the same name and messenger; the
 * sink itself keeps just a guarded pointer, which turns null when the messenger is destroyed.
 */
#include "commands/macos_menu_channel_sink.h"

#include "commands/macos_menu_sync.h"
#include "platform/method_channel.h"

#include <QTimer>

namespace mirt::commands {

namespace {

QString menuChannelName()
{
    return QString::fromLatin1(MacosMenuSync::kChannel);
}

} // namespace

MacosMenuChannelSink::MacosMenuChannelSink(platform::LinkedBinaryMessenger* messenger)
    : m_messenger(messenger)
{}

MacosMenuChannelSink::~MacosMenuChannelSink()
{
    // The messenger is not owned and may outlive this sink, so the callback is taken off the
    // channel here.
    setCallHandler({});
}

void MacosMenuChannelSink::syncMenu(const QVariantMap& payload, Done done)
{
    if (!m_messenger) {
        // The zero timer delays the answer to a later event loop turn, as the interface promises,
        // so `done` does not run inside the caller's own call.
        QTimer::singleShot(0, [done = std::move(done)] { done(Outcome::noHandler, {}); });
        return;
    }
    platform::MethodChannel(menuChannelName(), *m_messenger)
        .invokeMethod(
            QString::fromLatin1(MacosMenuSync::kSyncMethod), payload,
            [done = std::move(done)](const platform::MethodResult& result) {
                switch (result.kind) {
                case platform::MethodResult::Kind::Success:
                    done(Outcome::delivered, {});
                    return;
                case platform::MethodResult::Kind::NotImplemented:
                    // Nobody answered on the host's side: its handler is not there yet.
                    done(Outcome::noHandler, {});
                    return;
                case platform::MethodResult::Kind::Error:
                    done(Outcome::failed,
                         result.errorCode + QStringLiteral(": ") + result.errorMessage);
                    return;
                }
            });
}

void MacosMenuChannelSink::setCallHandler(CallHandler handler)
{
    // Without a messenger the handler is dropped, not kept for a later one.
    if (!m_messenger)
        return;
    platform::MethodChannel channel(menuChannelName(), *m_messenger);
    if (!handler) {
        channel.setMethodCallHandler({});
        return;
    }
    channel.setMethodCallHandler(
        [handler = std::move(handler)](const platform::MethodCall& call) -> QVariant {
            handler(call.method);
            // The reply carries no result, so the host is not told what the handler did with the
            // name.
            return {};
        });
}

} // namespace mirt::commands

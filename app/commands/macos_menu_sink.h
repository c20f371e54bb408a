#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

namespace mirt::commands {

// Where the menu bridge sends "syncMenu" and from where it hears the host's menu calls: the
// host's menu channel in the program, a fake in tests.
class MacosMenuSink {
public:
    enum class Outcome {
        delivered,
        // The host has not installed its handler yet; worth another try.
        noHandler,
        failed,
    };
    using Done = std::function<void(Outcome outcome, const QString& error)>;
    // Gets the method name of each call from the host.
    using CallHandler = std::function<void(const QString& method)>;

    virtual ~MacosMenuSink() = default;

    // Sends one "syncMenu"; `done` hears the outcome in a later turn.
    virtual void syncMenu(const QVariantMap& payload, Done done) = 0;
    // Installs the handler of the host's calls; an empty one removes it.
    virtual void setCallHandler(CallHandler handler) = 0;
};

} // namespace mirt::commands

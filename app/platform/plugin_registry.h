#pragma once

#include "platform/binary_messenger.h"

#include <QString>
#include <QStringList>

namespace mirt::platform {

// What a platform service gets when it registers: its key and the messenger to the
// application, on which it installs its channel handlers.
class PluginRegistrar final {
public:
    PluginRegistrar(QString key, BinaryMessenger& messenger)
        : m_key(std::move(key)), m_messenger(&messenger)
    {}

    [[nodiscard]] const QString& key() const noexcept { return m_key; }
    [[nodiscard]] BinaryMessenger& messenger() const noexcept { return *m_messenger; }

private:
    QString m_key;
    BinaryMessenger* m_messenger;
};

// Hands out registrars to the host's platform services and remembers their keys in order.
class PluginRegistry final {
public:
    explicit PluginRegistry(BinaryMessenger& messenger) : m_messenger(messenger) {}

    [[nodiscard]] PluginRegistrar registrarFor(const QString& pluginKey);
    [[nodiscard]] const QStringList& registeredKeys() const noexcept { return m_keys; }
    [[nodiscard]] bool hasPlugin(const QString& pluginKey) const
    {
        return m_keys.contains(pluginKey);
    }

private:
    BinaryMessenger& m_messenger;
    QStringList m_keys;
};

} // namespace mirt::platform

/*
 * Remembers each plugin key once, in first-request order, while every call builds a fresh
 * registrar.
 */
#include "platform/plugin_registry.h"

namespace mirt::platform {

PluginRegistrar PluginRegistry::registrarFor(const QString& pluginKey)
{
    if (!m_keys.contains(pluginKey)) {
        m_keys.append(pluginKey);
    }
    return PluginRegistrar(pluginKey, m_messenger);
}

} // namespace mirt::platform

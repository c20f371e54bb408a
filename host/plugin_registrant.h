#pragma once

namespace mirt::platform {
class PluginRegistry;
}

// Registers the platform services with the engine, in the fixed order the application expects.
void registerGeneratedPlugins(mirt::platform::PluginRegistry& registry);

#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace mirt::core_bridge {
class CoreLibApi;
}

namespace mirt::preview {

// What the "vesko://" scheme reads from the rest of the application; the shell sets the
// documents root once it is known. Absent members fall back as noted.
struct VeskoSchemeEnvironment {
    // The documents root; none (or empty): pictures and fonts are not served.
    std::function<QString()> documentsRoot;
    // The core's operations; absent: the process's core.
    std::function<core_bridge::CoreLibApi&()> core;
    // The logical width of the application's first window; absent: asked of the windows.
    std::function<std::optional<double>()> logicalWindowWidth;
};

} // namespace mirt::preview

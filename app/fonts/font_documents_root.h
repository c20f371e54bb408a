#pragma once

#include "platform/provider_container.h"

#include <QString>
#include <functional>
#include <memory>

namespace mirt::fonts {

// Where the documents root lies; the shell, which knows it once the core is up, overrides it.
struct FontDocumentsRoot {
    std::function<QString()> path;
};

inline const platform::Provider<FontDocumentsRoot> fontDocumentsRootProvider{
    "fontDocumentsRootProvider",
    [](platform::ProviderContainer&) { return std::make_unique<FontDocumentsRoot>(); }};

} // namespace mirt::fonts

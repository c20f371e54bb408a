#pragma once

#include "platform/provider_container.h"

#include <QString>
#include <functional>
#include <memory>

namespace mirt::commands {

// Where the documents root lies, for listing the script commands; the shell, which knows it
// once the core is up, overrides it. Empty until then.
struct UserScriptDocumentsRoot {
    std::function<QString()> path;
};

inline const platform::Provider<UserScriptDocumentsRoot> userScriptDocumentsRootProvider{
    "userScriptDocumentsRootProvider",
    [](platform::ProviderContainer&) { return std::make_unique<UserScriptDocumentsRoot>(); }};

} // namespace mirt::commands

#pragma once

#include "platform/provider_container.h"

#include <QString>

namespace mirt::commands {

// How views that hold the state container trigger a command: the application's bus gets a
// request for the id, without payload. The caller learns nothing about the outcome.
class AppCommandPaletteBus final {
public:
    static void dispatch(platform::ProviderContainer& container, const QString& commandId);
};

} // namespace mirt::commands

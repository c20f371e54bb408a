#pragma once

#include "core_bridge/core_lib_api.h"
#include "core_bridge/core_lib_wire.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::core_bridge {

// The binding layer's entry point: loads the native core, checks that it was built from the
// same operation table, and offers the operations through api(). One per process
// (instance()); tests may build more, each with its own state, over the same loaded library.
// GUI thread only.
class CoreLib final {
public:
    [[nodiscard]] static CoreLib& instance();

    CoreLib();
    ~CoreLib();
    CoreLib(const CoreLib&) = delete;
    CoreLib& operator=(const CoreLib&) = delete;

    // Finds and opens the library, checks its content hash, connects the posting hook and the
    // engine table, and arranges for the core's shutdown when the application object goes.
    // Fails with the failing step's error and leaves the layer uninitialised; a second call
    // after a success fails and leaves the first working.
    [[nodiscard]] QCoro::Task<void> init();

    [[nodiscard]] bool isInitialised() const noexcept { return m_wire.isBound(); }
    // How the library was found ("by open(<path>)" and notes), empty before init.
    [[nodiscard]] QString libraryDescription() const { return m_description; }

    // The operations. Before init every one fails at once with CoreLibStateError.
    [[nodiscard]] CoreLibApi& api() noexcept;
    [[nodiscard]] CoreLibWire& wire() noexcept { return m_wire; }

    // Replaces the operations by a fake (null restores the real ones).
    void setApiForTesting(std::shared_ptr<CoreLibApi> fake) { m_fakeApi = std::move(fake); }

private:
    CoreLibWire m_wire;
    std::unique_ptr<CoreLibApi> m_api;
    std::shared_ptr<CoreLibApi> m_fakeApi;
    QString m_description;
};

// Shorthand for CoreLib::instance().api().
[[nodiscard]] inline CoreLibApi& coreApi()
{
    return CoreLib::instance().api();
}

} // namespace mirt::core_bridge

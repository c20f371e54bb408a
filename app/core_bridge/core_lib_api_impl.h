#pragma once

#include "core_bridge/core_lib_api.h"
#include "core_bridge/core_lib_wire.h"

namespace mirt::core_bridge {

// The real core interface: each method writes its arguments in wire order and decodes the
// reply through CoreLibWire.
class CoreLibApiImpl final : public CoreLibApi {
public:
    explicit CoreLibApiImpl(CoreLibWire& wire) : m_wire(wire) {}

    QCoro::Task<void> initLibrary(QString documentsPath) override;
    QCoro::Task<QString> getTimeZone() override;
    QCoro::Task<uint32_t> rebuildSearchIndex() override;
    QCoro::Task<bool> searchIndexRebuildInProgress() override;
    QCoro::Task<QString> localApiStart() override;

    QCoro::Task<void> noteMaskAsPinned(QString noteId, bool pinned) override;

private:
    CoreLibWire& m_wire;
};

} // namespace mirt::core_bridge

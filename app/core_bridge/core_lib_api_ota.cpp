// The update operations of CoreLibApiImpl.

#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

void CoreLibApiImpl::verifyOtaArtifact(QString filePath, QString sha256Hex,
                                       QString signatureBase64)
{
    // Captured by value: the call may run on a worker thread while the caller moves on.
    m_wire.callSync(
        vesko::wire::Op::verifyOtaArtifact,
        [filePath, sha256Hex, signatureBase64](vesko::wire::Writer& w) {
            w.writeText(filePath);
            w.writeText(sha256Hex);
            w.writeText(signatureBase64);
        },
        [](vesko::wire::Reader&) {});
}

} // namespace mirt::core_bridge

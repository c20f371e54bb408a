// CoreLibApiImpl: the deploy operations (deploy_records.h, deploy_event.h). Arguments go out in
// wire order (deploy_arguments); the prune keep count is fixed there, not chosen by callers.

#include "core_bridge/core_lib_api_impl.h"
#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

namespace {

using vesko::wire::Op;
using vesko::wire::Reader;
using vesko::wire::Writer;

// Builds an encoder that owns its DeployParams. deployValidate and deployListRemoteSites hand back
// the Task from callAsync without awaiting it, so their own parameters are gone once they return;
// the encoder has to hold the value, not a reference to it.
auto deployWriteParams(DeployParams params)
{
    // The lambda is not mutable, so its params are const and DeployParams::write has to stay a
    // const method.
    return [params = std::move(params)](Writer& w) { params.write(w); };
}

} // namespace

QCoro::Task<uint32_t> CoreLibApiImpl::deployValidate(DeployParams params)
{
    // Sends the same arguments as deployListRemoteSites; the Op and the decoder are what set the
    // two calls apart.
    return m_wire.callAsync(Op::deployValidate, deployWriteParams(std::move(params)),
                            [](Reader& r) { return r.readU32(); });
}

QCoro::Task<CoreList<RemoteSite>> CoreLibApiImpl::deployListRemoteSites(DeployParams params)
{
    return m_wire.callAsync(Op::deployListRemoteSites, deployWriteParams(std::move(params)),
                            [](Reader& r) { return record_wire::readRecordList<RemoteSite>(r); });
}

platform::EventStream<DeployEvent> CoreLibApiImpl::deployRun(DeployParams params, uint32_t siteId)
{
    // The decoder reads a single DeployEvent per call and no list, because callStream delivers the
    // events one by one.
    return m_wire.callStream<DeployEvent>(
        Op::deployRun,
        [params = std::move(params), siteId](Writer& w) {
            deploy_arguments::writeDeployRun(w, params, siteId);
        },
        [](Reader& r) { return DeployEvent::read(r); });
}

platform::EventStream<DeployEvent> CoreLibApiImpl::deployRunNamed(DeployParams params,
                                                                  uint32_t siteId,
                                                                  QString remoteSiteName)
{
    // Uses the same Op as deployRun. The two differ in the name handed to writeDeployRun, so a
    // change to the arguments of this operation concerns both methods.
    return m_wire.callStream<DeployEvent>(
        Op::deployRun,
        [params = std::move(params), siteId, name = std::move(remoteSiteName)](Writer& w) {
            deploy_arguments::writeDeployRun(w, params, siteId, name);
        },
        [](Reader& r) { return DeployEvent::read(r); });
}

QCoro::Task<CoreList<DeployLogEntry>> CoreLibApiImpl::deployLogList(std::optional<int32_t> siteId)
{
    // The site id is an optional int32_t here but a plain uint32_t in the two methods below. An
    // absent id is passed on to the writer as it is, with no default put in its place.
    return m_wire.callAsync(
        Op::deployLogList,
        [siteId](Writer& w) { deploy_arguments::writeDeployLogList(w, siteId); },
        [](Reader& r) { return record_wire::readRecordList<DeployLogEntry>(r); });
}

QCoro::Task<uint64_t> CoreLibApiImpl::deployLogMarkInterruptedStale(uint32_t siteId,
                                                                    int64_t registryStartMs)
{
    return m_wire.callAsync(
        Op::deployLogMarkInterruptedStale,
        [siteId, registryStartMs](Writer& w) {
            deploy_arguments::writeDeployLogMarkInterruptedStale(w, siteId, registryStartMs);
        },
        [](Reader& r) { return r.readU64(); });
}

QCoro::Task<uint64_t> CoreLibApiImpl::deployLogPrune(uint32_t siteId)
{
    return m_wire.callAsync(
        Op::deployLogPrune,
        [siteId](Writer& w) { deploy_arguments::writeDeployLogPrune(w, siteId); },
        [](Reader& r) { return r.readU64(); });
}

} // namespace mirt::core_bridge

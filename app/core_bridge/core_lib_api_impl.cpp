/*
 * Sends five small operations through CoreLibWire, of which initLibrary alone writes an argument,
 * and decodes each reply to nothing, a text, a u32 or a bool.
 */
#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

namespace {

using vesko::wire::Op;
using vesko::wire::Reader;
using vesko::wire::Writer;

// Takes no value from the reply, which is what a Task<void> method needs.
const auto readUnit = [](Reader&) {};
const auto readText = [](Reader& r) { return r.readText(); };

} // namespace

QCoro::Task<void> CoreLibApiImpl::initLibrary(QString documentsPath)
{
    return m_wire.callAsync(
        Op::initLibrary, [documentsPath](Writer& w) { w.writeText(documentsPath); }, readUnit);
}

QCoro::Task<QString> CoreLibApiImpl::getTimeZone()
{
    // With no arguments to write, {} stands where initLibrary passes its encoder.
    return m_wire.callAsync(Op::getTimeZone, {}, readText);
}

QCoro::Task<uint32_t> CoreLibApiImpl::rebuildSearchIndex()
{
    return m_wire.callAsync(Op::rebuildSearchIndex, {}, [](Reader& r) { return r.readU32(); });
}

QCoro::Task<bool> CoreLibApiImpl::searchIndexRebuildInProgress()
{
    return m_wire.callAsync(Op::searchIndexRebuildInProgress, {},
                            [](Reader& r) { return r.readBool(); });
}

QCoro::Task<QString> CoreLibApiImpl::localApiStart()
{
    return m_wire.callAsync(Op::localApiStart, {}, readText);
}

} // namespace mirt::core_bridge

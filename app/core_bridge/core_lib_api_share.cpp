// CoreLibApiImpl: a note's share on the sharing service (module share, share_result.h).

#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

QCoro::Task<ShareResult> CoreLibApiImpl::pavrinSharePost(QString docRoot, QString noteId)
{
    // The lambda captures both texts by value, so the encoder owns what it writes. The document
    // root must go before the note id: both are texts, so a swapped order would still compile.
    return m_wire.callAsync(
        vesko::wire::Op::pavrinSharePost,
        [docRoot, noteId](vesko::wire::Writer& w) {
            w.writeText(docRoot);
            w.writeText(noteId);
        },
        [](vesko::wire::Reader& r) { return ShareResult::read(r); });
}

QCoro::Task<std::optional<ShareResult>> CoreLibApiImpl::pavrinShareGet(QString noteId)
{
    return m_wire.callAsync(
        vesko::wire::Op::pavrinShareGet, [noteId](vesko::wire::Writer& w) { w.writeText(noteId); },
        [](vesko::wire::Reader& r) {
            // A note without a share is a normal answer: the option comes back empty and the
            // caller gets nullopt instead of an exception.
            return r.readOption([](vesko::wire::Reader& in) { return ShareResult::read(in); });
        });
}

QCoro::Task<void> CoreLibApiImpl::pavrinShareDelete(QString noteId)
{
    // The empty decoder makes the result void, yet the reply is still awaited and decoded, so an
    // error from the core reaches the caller.
    return m_wire.callAsync(
        vesko::wire::Op::pavrinShareDelete,
        [noteId](vesko::wire::Writer& w) { w.writeText(noteId); }, [](vesko::wire::Reader&) {});
}

} // namespace mirt::core_bridge

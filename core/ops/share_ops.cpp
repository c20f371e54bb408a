// pavrinSharePost, pavrinShareGet, pavrinShareDelete: a note's share on the sharing service.

#include "abi/operation_registry.h"
#include "share/share_service.h"
#include "store/library.h"
#include "store/notes_store.h"

#include <filesystem>
#include <stdexcept>
#include <string>

using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

void writeShareResult(Writer& out, const vesko::share::ShareResult& result)
{
    out.writeUtf8(result.shareId);
    out.writeI64(result.createdAt);
    out.writeI64(result.updatedAt);
    out.writeUtf8(result.shareUrl);
}

// The open library's store and its documents root, where the service's address is set. A
// root the application names must be that one: notes and share records live together.
vesko::share::ShareService shareServiceFor(const std::string& docRoot)
{
    auto store = vesko::store::Library::store();
    std::filesystem::path root = store->documentsRoot();
    std::error_code error;
    if (!docRoot.empty() && !std::filesystem::equivalent(docRoot, root, error)) {
        throw std::runtime_error("The documents folder is not the one the library opened");
    }
    return {std::move(store), std::move(root)};
}

} // namespace

VESKO_CORE_OPERATIONS(share)
{
    ops.add(vesko::wire::Op::pavrinSharePost, [](Reader& in, Writer& out) {
        const std::string docRoot = in.readUtf8();
        const std::string noteId = in.readUtf8();
        writeShareResult(out, shareServiceFor(docRoot).post(noteId));
    });
    ops.add(vesko::wire::Op::pavrinShareGet, [](Reader& in, Writer& out) {
        const std::string noteId = in.readUtf8();
        out.writeOption(shareServiceFor(std::string()).get(noteId), writeShareResult);
    });
    ops.add(vesko::wire::Op::pavrinShareDelete, [](Reader& in, Writer&) {
        const std::string noteId = in.readUtf8();
        shareServiceFor(std::string()).remove(noteId);
    });
}

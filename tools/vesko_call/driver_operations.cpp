#include "driver_operations.h"

#include <algorithm>

namespace vesko_call {

namespace {

const std::vector<DriverOperation> kOperations = {
    // Library.
    {"initLibrary",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.initLibrary(args.text("documentsPath"));
         co_return Json(nullptr);
     }},
    {"getTimeZone",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.getTimeZone());
     }},
    {"rebuildSearchIndex",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return Json(co_await api.rebuildSearchIndex());
     }},
    {"searchIndexRebuildInProgress",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return Json(co_await api.searchIndexRebuildInProgress());
     }},
    {"localApiStart",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.localApiStart());
     }},

    // Notes.
    {"noteMaskAsPinned",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.noteMaskAsPinned(args.text("noteId"), args.boolean("pinned"));
         co_return Json(nullptr);
     }},
};

} // namespace

const std::vector<DriverOperation>& driverOperations()
{
    return kOperations;
}

const DriverOperation* findDriverOperation(std::string_view name)
{
    const auto it = std::find_if(kOperations.begin(), kOperations.end(),
                                 [name](const DriverOperation& op) { return op.name == name; });
    return it == kOperations.end() ? nullptr : &*it;
}

} // namespace vesko_call

// The publish site operations: the sites kept in the notes database.

#include "abi/operation_registry.h"
#include "publish/publish_service.h"
#include "store/library.h"
#include "store/notes_store.h"

using vesko::store::Library;
using vesko::wire::Reader;
using vesko::wire::Writer;
namespace st = vesko::store;

namespace {

st::PublishSiteIn readSitePayload(Reader& in)
{
    st::PublishSiteIn site;
    site.title = in.readUtf8();
    site.spaceId = in.readUtf8();
    site.theme = in.readUtf8();
    site.contentTagRoot = in.readOption([](Reader& r) { return r.readUtf8(); });
    site.configJson = in.readUtf8();
    return site;
}

void writeSiteItem(Writer& out, const st::PublishSite& site)
{
    out.writeI32(site.id);
    out.writeUtf8(site.title);
    out.writeUtf8(site.spaceId);
    out.writeUtf8(site.theme);
    out.writeOption(site.contentTagRoot, [](Writer& w, const std::string& t) { w.writeUtf8(t); });
    // The two numbers carry when the site was created and last saved (ms since the epoch).
    out.writeI64(site.createdMs);
    out.writeI64(site.updatedMs);
}

} // namespace

VESKO_CORE_OPERATIONS(publishSites)
{
    using vesko::wire::Op;

    ops.add(Op::publishSiteList, [](Reader&, Writer& out) {
        out.writeList(Library::store()->publishSiteList(), writeSiteItem);
    });

    ops.add(Op::publishSiteGet, [](Reader& in, Writer& out) {
        const st::PublishSite site = Library::store()->publishSiteGet(in.readU32());
        out.writeI32(site.id);
        out.writeUtf8(site.title);
        out.writeUtf8(site.spaceId);
        out.writeUtf8(site.theme);
        out.writeOption(site.contentTagRoot,
                        [](Writer& w, const std::string& t) { w.writeUtf8(t); });
        out.writeUtf8(site.configJson);
    });

    ops.add(Op::publishSiteCreate, [](Reader& in, Writer& out) {
        writeSiteItem(out, Library::store()->publishSiteCreate(readSitePayload(in)));
    });

    ops.add(Op::publishSiteUpdate, [](Reader& in, Writer& out) {
        const std::uint32_t id = in.readU32();
        const st::PublishSiteIn payload = readSitePayload(in);
        writeSiteItem(out, Library::store()->publishSiteUpdate(id, payload));
        vesko::publish::PublishService::instance().siteChanged(static_cast<std::int32_t>(id));
    });

    ops.add(Op::publishSiteDelete, [](Reader& in, Writer&) {
        const std::uint32_t id = in.readU32();
        const auto store = Library::store();
        store->publishSiteDelete(id);
        vesko::publish::PublishService::instance().siteDeleted(store->documentsRoot(),
                                                               static_cast<std::int32_t>(id));
    });
}

// The deploy operations: credentials checks, remote projects, deploy runs and their history.

#include "abi/operation_registry.h"
#include "abi/stream_sink.h"
#include "deploy/deploy_service.h"
#include "deploy/secret_scrubber.h"
#include "store/library.h"
#include "store/notes_store.h"

#include <stdexcept>

using vesko::deploy::DeployEvent;
using vesko::deploy::DeployParams;
using vesko::deploy::DeployService;
using vesko::store::Library;
using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// Turns deploy requests on the wire into calls on the shared DeployService and writes the answers
// back in a fixed field order. Validating, listing remote sites and running a deploy begin with
// the same parameter block, decoded here in one place. The first two then go through scrubbedCall,
// so an exception leaves without the request's credentials in its text. The log handlers need no
// credentials and work on the library store. A run streams its progress instead: events pass
// through writeDeployEvent into the sink until a stop is requested or the listener is gone.
DeployParams readDeployParams(Reader& in)
{
    const auto optionalText = [](Reader& r) { return r.readUtf8(); };
    DeployParams params;
    // Every read moves the reader forward, so these lines follow the wire order and can't be
    // rearranged. An absent credential still has its place on the wire and arrives as an empty
    // option.
    params.platform = in.readUtf8();
    params.token = in.readOption(optionalText);
    params.secretId = in.readOption(optionalText);
    params.secretKey = in.readOption(optionalText);
    params.remoteSiteId = in.readUtf8();
    params.reExport = in.readBool();
    return params;
}

// Runs a request-scoped action; any failure text leaves with the credentials scrubbed.
template <typename Fn> auto scrubbedCall(const DeployParams& params, Fn&& fn)
{
    try {
        return fn();
    } catch (const std::exception& error) {
        // Only the text survives: whatever exception type came in, a std::runtime_error goes out,
        // so callers can't tell failures apart by type.
        throw std::runtime_error(
            vesko::deploy::SecretScrubber(params.secrets()).scrub(error.what()));
    }
}

// The tag goes first and tells the receiver which fields follow, so fields, widths and order per
// kind are part of the wire format. An Uploading event with 50 of 200 bytes sent and percent 25
// becomes the tag, 50 and 200 as 64-bit numbers, then 25 as a 32-bit one.
void writeDeployEvent(Writer& out, const DeployEvent& event)
{
    using Kind = DeployEvent::Kind;
    // The enumerator's number is the tag itself, so inserting or reordering kinds changes what
    // receivers decode.
    out.writeUnionTag(static_cast<std::int32_t>(event.kind));
    switch (event.kind) {
    case Kind::Started:
    case Kind::ExportStarted:
        out.writeUtf8(event.text);
        break;
    case Kind::Exporting:
        out.writeU64(event.downloaded);
        out.writeU64(event.pending);
        out.writeU64(event.discovered);
        out.writeU64(event.failedCount);
        break;
    case Kind::ExportDone:
        out.writeU64(event.pages);
        out.writeU64(event.durationMs);
        out.writeUtf8(event.logPath);
        break;
    case Kind::ExportFailed:
        out.writeUtf8(event.text);
        out.writeUtf8(event.logPath);
        out.writeU64(event.failedCount);
        break;
    // These two kinds are a bare tag with no fields after it.
    case Kind::Preparing:
    case Kind::Deploying:
        break;
    case Kind::PreparingDone:
        out.writeU64(event.totalBytes);
        break;
    case Kind::Uploading:
        out.writeU64(event.bytesSent);
        out.writeU64(event.totalBytes);
        out.writeU32(event.percent);
        break;
    case Kind::Done:
        out.writeUtf8(event.text);
        out.writeU64(event.durationMs);
        break;
    case Kind::Error:
        out.writeUtf8(event.text);
        break;
    case Kind::Retrying:
        out.writeU32(event.attempt);
        out.writeU32(event.attempts);
        // The reason travels as its enumerator's number, so renumbering that enum changes the
        // format as well.
        out.writeU32(static_cast<std::uint32_t>(event.retryReason));
        out.writeUtf8(event.text);
        break;
    }
}

} // namespace

VESKO_CORE_OPERATIONS(deploy)
{
    using vesko::wire::Op;

    ops.add(Op::deployValidate, [](Reader& in, Writer& out) {
        const DeployParams params = readDeployParams(in);
        // The action runs to its end before writeU32 is entered, so a failure throws with nothing
        // written yet. That also keeps the capture by reference valid.
        out.writeU32(scrubbedCall(params, [&] { return DeployService::instance().validate(params); }));
    });

    ops.add(Op::deployListRemoteSites, [](Reader& in, Writer& out) {
        const DeployParams params = readDeployParams(in);
        const auto sites =
            scrubbedCall(params, [&] { return DeployService::instance().listRemoteSites(params); });
        out.writeList(sites, [](Writer& w, const vesko::deploy::RemoteSite& site) {
            w.writeUtf8(site.id);
            w.writeUtf8(site.name);
            w.writeOption(site.extraText, [](Writer& ww, const std::string& t) { ww.writeUtf8(t); });
        });
    });

    ops.add(Op::deployLogList, [](Reader& in, Writer& out) {
        // The site is optional here, while the two handlers below require one and read it as an
        // unsigned number.
        const auto siteId = in.readOption([](Reader& r) { return r.readI32(); });
        const auto entries = DeployService::instance().logList(Library::store(), siteId);
        out.writeList(entries, [](Writer& w, const vesko::deploy::DeployLogEntry& e) {
            w.writeUtf8(e.id);
            w.writeI32(e.siteId);
            w.writeUtf8(e.platform);
            w.writeUtf8(e.remoteSiteName);
            w.writeUtf8(e.remoteSiteId);
            w.writeUtf8(e.status);
            w.writeUtf8(e.deployUrl);
            w.writeUtf8(e.errorMessage);
            w.writeI64(e.durationMs);
            w.writeI64(e.distBytes);
            w.writeI64(e.startedAt);
        });
    });

    ops.add(Op::deployLogMarkInterruptedStale, [](Reader& in, Writer& out) {
        const auto siteId = static_cast<std::int32_t>(in.readU32());
        const std::int64_t before = in.readI64();
        out.writeU64(
            DeployService::instance().logMarkInterruptedStale(Library::store(), siteId, before));
    });

    ops.add(Op::deployLogPrune, [](Reader& in, Writer& out) {
        // Both arguments go into locals first because C++ doesn't fix the order in which call
        // arguments are evaluated; reads placed inside the call could swap the site and the count.
        const auto siteId = static_cast<std::int32_t>(in.readU32());
        const std::uint32_t keep = in.readU32();
        out.writeU64(DeployService::instance().logPrune(Library::store(), siteId, keep));
    });

    ops.addStream(Op::deployRun, [](Reader& in, vesko::core::StreamSink& sink) {
        // Not const, since the remote site's name may still be filled in below.
        DeployParams params = readDeployParams(in);
        const auto siteId = static_cast<std::int32_t>(in.readU32());
        // The project's name, which callers from before it was sent leave out.
        if (!in.atEnd()) {
            // This works only for the last field: atEnd can't tell which field is missing, so a
            // further addition belongs after this one with its own check.
            params.remoteSiteName = in.readUtf8();
        }
        DeployService::instance().run(Library::store(), params, siteId,
                                      [&sink](const DeployEvent& event) {
                                          // A requested stop answers false before the event is
                                          // encoded; otherwise the service gets whatever send
                                          // reports.
                                          if (sink.stopRequested()) {
                                              return false;
                                          }
                                          return sink.send([&event](Writer& out) {
                                              writeDeployEvent(out, event);
                                          });
                                      },
                                      // A cancelled run is noticed while the platform is silent too.
                                      [&sink] { return sink.listenerGone(); });
    });
}

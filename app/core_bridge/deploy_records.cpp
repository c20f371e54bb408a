/*
 * Encodes the records of the deploy operations field by field and writes the argument lists of the
 * deploy calls. The fields carry no names, so each read must take them in the order and width in
 * which its write sends them, and a new field belongs at the same place in both. Credentials cross
 * the wire with their real values and are replaced only in the text form, which the debug operator
 * uses too.
 */
#include "core_bridge/deploy_records.h"

#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// Shows whether a credential is there, not what it holds: a present but empty text still counts as
// redacted, and only an absent one reads null.
QString redactedCredential(const std::optional<QString>& value)
{
    return value.has_value() ? QStringLiteral("<redacted>") : QStringLiteral("null");
}

} // namespace

DeployParams DeployParams::read(Reader& r)
{
    DeployParams params;
    params.platform = r.readText();
    params.token = record_wire::readOptionalText(r);
    params.secretId = record_wire::readOptionalText(r);
    params.secretKey = record_wire::readOptionalText(r);
    params.remoteSiteId = r.readText();
    params.reExport = r.readBool();
    return params;
}

void DeployParams::write(Writer& w) const
{
    w.writeText(platform);
    record_wire::writeOptionalText(w, token);
    record_wire::writeOptionalText(w, secretId);
    record_wire::writeOptionalText(w, secretKey);
    w.writeText(remoteSiteId);
    w.writeBool(reExport);
}

QString DeployParams::toString() const
{
    // One arg call fills the six placeholders in a single pass, so a "%2" inside platform or
    // remoteSiteId stays as it is.
    return QStringLiteral("DeployParams(platform: %1, token: %2, secretId: %3, secretKey: %4, "
                          "remoteSiteId: %5, reExport: %6)")
        .arg(platform, redactedCredential(token), redactedCredential(secretId),
             redactedCredential(secretKey), remoteSiteId,
             reExport ? QStringLiteral("true") : QStringLiteral("false"));
}

RemoteSite RemoteSite::read(Reader& r)
{
    RemoteSite site;
    site.id = r.readText();
    site.name = r.readText();
    site.extraText = record_wire::readOptionalText(r);
    return site;
}

void RemoteSite::write(Writer& w) const
{
    w.writeText(id);
    w.writeText(name);
    record_wire::writeOptionalText(w, extraText);
}

DeployLogEntry DeployLogEntry::read(Reader& r)
{
    DeployLogEntry entry;
    entry.id = r.readText();
    entry.siteId = r.readI32();
    entry.platform = r.readText();
    entry.remoteSiteName = r.readText();
    entry.remoteSiteId = r.readText();
    entry.status = r.readText();
    entry.deployUrl = r.readText();
    entry.errorMessage = r.readText();
    // The last three numbers are signed 64-bit, unlike the unsigned durationMs of a DeployEvent.
    entry.durationMs = r.readI64();
    entry.distBytes = r.readI64();
    entry.startedAt = r.readI64();
    return entry;
}

void DeployLogEntry::write(Writer& w) const
{
    w.writeText(id);
    w.writeI32(siteId);
    w.writeText(platform);
    w.writeText(remoteSiteName);
    w.writeText(remoteSiteId);
    w.writeText(status);
    w.writeText(deployUrl);
    w.writeText(errorMessage);
    w.writeI64(durationMs);
    w.writeI64(distBytes);
    w.writeI64(startedAt);
}

QDebug operator<<(QDebug debug, const DeployParams& params)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << params.toString();
    return debug;
}

namespace deploy_arguments {

void writeDeployRun(Writer& w, const DeployParams& params, uint32_t siteId)
{
    params.write(w);
    w.writeU32(siteId);
}

void writeDeployRun(Writer& w, const DeployParams& params, uint32_t siteId,
                    const QString& remoteSiteName)
{
    // Calls the three-argument overload, so both forms share the same leading bytes and the name
    // can only come after them.
    writeDeployRun(w, params, siteId);
    w.writeText(remoteSiteName);
}

void writeDeployLogList(Writer& w, std::optional<int32_t> siteId)
{
    // No site is sent as an absent value, which keeps it distinct from site 0.
    w.writeOption(siteId, [](Writer& out, int32_t id) { out.writeI32(id); });
}

void writeDeployLogMarkInterruptedStale(Writer& w, uint32_t siteId, int64_t registryStartMs)
{
    w.writeU32(siteId);
    w.writeI64(registryStartMs);
}

void writeDeployLogPrune(Writer& w, uint32_t siteId)
{
    w.writeU32(siteId);
    w.writeU32(kLogKeep);
}

} // namespace deploy_arguments

} // namespace mirt::core_bridge

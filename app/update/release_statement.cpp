/*
 * Builds the text that a package's release signature covers and decides whether a package may go
 * to the core's check at all. check() first compares the release with the installed version, then
 * requires a package and its statement signature, and then has bytes() write the statement from
 * the same release. The result holds either a signature argument or a refusal, never both.
 */
#include "update/release_statement.h"

#include "update/release_version.h"

#include <QSysInfo>

namespace mirt::update {

QString ReleaseStatement::platformName(OtaArtifactResolver::Processor processor)
{
    switch (processor) {
    case OtaArtifactResolver::Processor::x86_64:
        return QStringLiteral("linux-x86_64");
    case OtaArtifactResolver::Processor::arm64:
        return QStringLiteral("linux-arm64");
    case OtaArtifactResolver::Processor::other:
        break;
    }
    // Uses the architecture the program was built for, whereas
    // OtaArtifactResolver::hostProcessor() asks for the one it runs on.
    return QStringLiteral("linux-") + QSysInfo::buildCpuArchitecture();
}

std::optional<QByteArray> ReleaseStatement::bytes(const LatestRelease& release,
                                                  OtaArtifactResolver::Processor processor)
{
    const auto& artifact = release.artifact;
    const QString& version = release.manifest.version;
    // Each field takes one line, so a line break in the version could pose as a further field:
    // "2.0\nbuild=99" would add a second build line.
    if (!artifact || !artifact->sizeBytes || *artifact->sizeBytes < 0 || !artifact->sha256Hex ||
        version.isEmpty() || version.contains(QLatin1Char('\n')) ||
        version.contains(QLatin1Char('\r'))) {
        return std::nullopt;
    }
    // The signature covers these exact bytes, so field order, spelling and line ends must match
    // what was signed. Version 1.4.0 with build 57 gives "version=1.4.0\nbuild=57\n" after the
    // header. The last line ends with a newline too, which check() relies on.
    QByteArray statement;
    statement += QByteArray(kHeader) + '\n';
    statement += "version=" + version.toUtf8() + '\n';
    statement += "build=" + QByteArray::number(release.manifest.buildNumber) + '\n';
    statement += "platform=" + platformName(processor).toUtf8() + '\n';
    statement += "size=" + QByteArray::number(*artifact->sizeBytes) + '\n';
    // Trimmed and in lower case, so that " AB12 " and "ab12" in a manifest give the same
    // statement.
    statement += "sha256=" + artifact->sha256Hex->trimmed().toLower().toLatin1() + '\n';
    return statement;
}

ReleaseStatement::PackageCheck ReleaseStatement::check(const LatestRelease& release,
                                                       OtaArtifactResolver::Processor processor,
                                                       const QString& installedVersion,
                                                       const QString& installedBuildNumber)
{
    // Comes first, so a release that is not newer is refused whatever signatures it carries.
    if (!isRemoteBuildNewer(installedBuildNumber, installedVersion, release.manifest.buildNumber,
                            release.manifest.version)) {
        return {{}, QStringLiteral("the package is not newer than the installed version")};
    }
    if (!release.artifact) {
        return {{}, QStringLiteral("the release has no package")};
    }
    // The digest signature alone would let a manifest name any version for an older signed
    // package: without the statement there is nothing to check the version against.
    const OtaArtifactQuad& artifact = *release.artifact;
    if (!artifact.releaseSigB64 || artifact.releaseSigB64->trimmed().isEmpty()) {
        return {{}, QStringLiteral("the release has no signed release statement")};
    }
    // Built from the very version and build found newer above, so the signature that the
    // core checks covers what was compared.
    const auto statement = bytes(release, processor);
    if (!statement) {
        return {{}, QStringLiteral("the release statement cannot be built from the manifest")};
    }
    // The statement ends with a newline, so the signature becomes the last line of the argument
    // without a separator. The empty refusal tells the caller to go on with the check.
    return {QString::fromUtf8(*statement) + artifact.releaseSigB64->trimmed(), {}};
}

} // namespace mirt::update

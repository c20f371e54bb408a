#pragma once
// The records of the deploy operations, as they cross the wire. Equality is field by field.
// DeployParams carries the user's platform credentials: its text form and debug output show
// them only as "<redacted>", and nothing in the bridge logs or keeps them.

#include "core_bridge/core_shared.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::core_bridge {

// One deploy request: "vercel", "netlify", "edgeone_cn" or "edgeone_global"; the stored
// credentials (absent when none); the remote project ("" to validate or list); re-export first.
struct DeployParams {
    QString platform;
    std::optional<QString> token;
    std::optional<QString> secretId;
    std::optional<QString> secretKey;
    QString remoteSiteId;
    bool reExport = false;

    [[nodiscard]] static DeployParams read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const DeployParams&) const = default;
    // "DeployParams(platform: vercel, token: <redacted>, …)"; an absent credential reads null.
    [[nodiscard]] QString toString() const;
};

// One remote project of a platform. extraText is its address when the platform names one;
// the application does not read it.
struct RemoteSite {
    QString id;
    QString name;
    std::optional<QString> extraText;

    [[nodiscard]] static RemoteSite read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const RemoteSite&) const = default;
};

// One row of a site's deploy history. status: "success", "failed", "interrupted",
// "uploading", "deploying" (anything else counts as preparing).
struct DeployLogEntry {
    QString id;
    int32_t siteId = 0;
    QString platform;
    QString remoteSiteName;
    QString remoteSiteId;
    QString status;
    QString deployUrl;
    QString errorMessage;
    int64_t durationMs = 0;
    int64_t distBytes = 0;
    int64_t startedAt = 0;

    [[nodiscard]] static DeployLogEntry read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const DeployLogEntry&) const = default;
};

QDebug operator<<(QDebug debug, const DeployParams& params);

// The argument encodings of the deploy wrappers, in wire order (tests compare their bytes).
namespace deploy_arguments {
inline constexpr uint32_t kLogKeep = 100;
void writeDeployRun(vesko::wire::Writer& w, const DeployParams& params, uint32_t siteId);
// The same, then the project's name for the run's history entry.
void writeDeployRun(vesko::wire::Writer& w, const DeployParams& params, uint32_t siteId,
                    const QString& remoteSiteName);
// The presence flag, then the site id.
void writeDeployLogList(vesko::wire::Writer& w, std::optional<int32_t> siteId);
void writeDeployLogMarkInterruptedStale(vesko::wire::Writer& w, uint32_t siteId,
                                        int64_t registryStartMs);
// The site id, then always kLogKeep.
void writeDeployLogPrune(vesko::wire::Writer& w, uint32_t siteId);
} // namespace deploy_arguments

} // namespace mirt::core_bridge

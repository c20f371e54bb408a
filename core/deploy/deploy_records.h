#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesko::deploy {

// One deploy request as the application sends it. The three credentials are secrets: they
// never appear in a text form, a log line, an error or the history.
struct DeployParams {
    std::string platform;
    std::optional<std::string> token;
    std::optional<std::string> secretId;
    std::optional<std::string> secretKey;
    std::string remoteSiteId;
    bool reExport = false;
    // The project's name as the user chose it, kept in the history from the start of a run
    // (the platform's own name replaces it once the run succeeds). Not a secret.
    std::string remoteSiteName;

    // Every credential shown as "<redacted>" (or "null" when absent).
    [[nodiscard]] std::string toString() const;
    // The non-empty credentials, for scrubbing texts that came back from a platform.
    [[nodiscard]] std::vector<std::string> secrets() const;
};

struct RemoteSite {
    std::string id;
    std::string name;
    std::optional<std::string> extraText;
};

// One row of a site's deploy history.
struct DeployLogEntry {
    std::string id;
    std::int32_t siteId = 0;
    std::string platform;
    std::string remoteSiteName;
    std::string remoteSiteId;
    std::string status;
    std::string deployUrl;
    std::string errorMessage;
    std::int64_t durationMs = 0;
    std::int64_t distBytes = 0;
    std::int64_t startedAt = 0;
};

// One file of the site to upload: its path in the site ("a/b.html", no leading slash).
struct DeployFile {
    std::string path;
    std::filesystem::path source;
    std::uint64_t size = 0;
    std::string sha1; // lower-case hex
};

struct DeploySite {
    std::filesystem::path root;
    std::vector<DeployFile> files;
    std::uint64_t totalBytes = 0;
    // The whole site as one zip, for platforms that take an archive.
    std::function<std::vector<std::uint8_t>()> archive;
};

// Why a platform request is being tried again; `Answered` ends an earlier notice: the platform
// answered the attempt after it.
enum class RetryReason : std::uint32_t { Answered = 0, NoAnswer = 1, Unreachable = 2, Failed = 3 };

// A request to the platform failed and is about to be sent again (attempt of attempts), or
// (Answered) got through after failing. `detail` is the failure in words ("HTTP 503", a
// transport error), credentials scrubbed.
struct DeployRetryNotice {
    RetryReason reason = RetryReason::Answered;
    std::uint32_t attempt = 0;
    std::uint32_t attempts = 0;
    std::string detail;
};

// One event of a deploy run, in the order the run reports them. `Retrying` may come between
// any two events once the platform is being talked to.
struct DeployEvent {
    enum class Kind {
        Started,
        ExportStarted,
        Exporting,
        ExportDone,
        ExportFailed,
        Preparing,
        PreparingDone,
        Uploading,
        Deploying,
        Done,
        Error,
        Retrying
    };
    Kind kind = Kind::Started;
    std::string text;    // logId, logPath, message, deployUrl or the retry's detail
    std::string logPath; // exportDone, exportFailed
    std::uint64_t downloaded = 0;
    std::uint64_t pending = 0;
    std::uint64_t discovered = 0;
    std::uint64_t failedCount = 0;
    std::uint64_t pages = 0;
    std::uint64_t durationMs = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t totalBytes = 0;
    std::uint32_t percent = 0;
    RetryReason retryReason = RetryReason::Answered; // retrying
    std::uint32_t attempt = 0;                        // retrying
    std::uint32_t attempts = 0;                       // retrying
};

} // namespace vesko::deploy

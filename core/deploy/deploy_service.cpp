/*
 * Runs a whole deploy: it opens a history row, exports the site if needed, collects and hashes the
 * files, lets the platform client upload them and closes the row with the outcome. Progress goes
 * to the listener through deliver(), whose false answer means that nobody listens any more. The
 * local lambdas send and cancelled share the flags for a departed listener and a passed deadline,
 * and the handlers at the end of run() read those flags to choose the final status. The other
 * public methods are short calls into the platform client or the history.
 */
#include "deploy/deploy_service.h"

#include "deploy/deploy_client_options.h"
#include "deploy/deploy_history.h"
#include "deploy/deploy_platform_client.h"
#include "deploy/https_client.h"
#include "deploy/secret_scrubber.h"
#include "publish/publish_service.h"
#include "store/notes_store.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>

namespace vesko::deploy {

namespace {

// A run whose listener leaves while the program runs was stopped by the user: its Cancel closes
// the stream, as does quitting. A run the program never came back to (it ended mid-run) is
// marked "interrupted" when the history is next opened.
constexpr const char* kStoppedByUser = "cancelled";

// Wall-clock time is for started_at, which must make sense across program runs; durations use the
// steady clock, which clock changes do not move.
std::int64_t wallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string fileSha1(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("could not read an exported file");
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr);
    char buffer[65536];
    // The last read comes up short and ends the loop, but gcount() still tells how many bytes
    // arrived, so they are hashed too. A file of 100000 bytes is taken as 65536 and then 34464.
    while (in) {
        in.read(buffer, sizeof(buffer));
        EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first, then the low half: 0x3f becomes "3f". SHA-1 has 20 bytes,
        // so the text has 40 characters.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

std::string sizeText(std::uint64_t bytes)
{
    // Rounds up to whole MiB: 1048576 bytes give "1 MiB" and 1048577 give "2 MiB".
    return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MiB";
}

// The run was stopped because nobody listens any more.
class RunStopped final : public std::exception {
};

// Uses minutes only when they come out even, else seconds rounded up: 120000 ms is "2 minutes",
// 90000 ms is "90 seconds" and 1500 ms is "2 seconds".
std::string durationText(std::chrono::milliseconds length)
{
    const auto ms = length.count();
    if (ms >= 60000 && ms % 60000 == 0) {
        const auto minutes = ms / 60000;
        return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    const auto seconds = (ms + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

} // namespace

DeployService& DeployService::instance()
{
    // Created on first use; C++ guarantees that this happens once even if several threads arrive
    // together.
    static DeployService service;
    return service;
}

DeployService::DeployService() : DeployService(publish::PublishService::instance(), Limits{}) {}

DeployService::DeployService(publish::PublishService& publisher, Limits limits)
    : m_publisher(publisher), m_limits(limits)
{
}

std::uint32_t DeployService::validate(const DeployParams& params) const
{
    // The empty function leaves the call without a way to be cancelled, here and in
    // listRemoteSites.
    return DeployPlatformClient::create(params, {})->validate();
}

std::vector<RemoteSite> DeployService::listRemoteSites(const DeployParams& params) const
{
    return DeployPlatformClient::create(params, {})->listSites();
}

std::vector<DeployLogEntry>
DeployService::logList(const std::shared_ptr<store::NotesStore>& store,
                       std::optional<std::int32_t> siteId) const
{
    return DeployHistory(store::NotesStore::databaseFile(store->documentsRoot())).list(siteId);
}

std::uint64_t DeployService::logPrune(const std::shared_ptr<store::NotesStore>& store,
                                      std::int32_t siteId, std::uint32_t keep) const
{
    return DeployHistory(store::NotesStore::databaseFile(store->documentsRoot()))
        .prune(siteId, keep);
}

std::uint64_t DeployService::logMarkInterruptedStale(const std::shared_ptr<store::NotesStore>& store,
                                                     std::int32_t siteId,
                                                     std::int64_t beforeMs) const
{
    return DeployHistory(store::NotesStore::databaseFile(store->documentsRoot()))
        .markInterruptedStale(siteId, beforeMs);
}

// Lists the regular files below dist in a fixed order and throws as soon as a limit is passed.
// Each file is measured before it is hashed, so an oversized one is never read. The recorded size
// is what DeployFileReader later compares with.
DeploySite DeployService::collectSite(const std::filesystem::path& dist) const
{
    DeploySite site;
    site.root = dist;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        // is_regular_file() follows links, so links are ruled out first; otherwise a link could
        // bring in a file from outside dist.
        if (entry.is_symlink() || !entry.is_regular_file()) {
            continue;
        }
        // Checked before adding, so exactly maxFiles files are still accepted and the next one
        // throws.
        if (paths.size() >= m_limits.maxFiles) {
            throw std::runtime_error("The site has more than " + std::to_string(m_limits.maxFiles) +
                                     " files, too many to deploy");
        }
        paths.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting makes the list the same for the same
    // content.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        DeployFile file;
        // Relative with forward slashes on each system, as DeployFile::path requires.
        file.path = std::filesystem::relative(path, dist).generic_string();
        file.source = path;
        file.size = std::filesystem::file_size(path);
        if (file.size > m_limits.maxFileBytes) {
            throw std::runtime_error("The file " + file.path + " is larger than " +
                                     sizeText(m_limits.maxFileBytes) + ", too large to deploy");
        }
        site.totalBytes += file.size;
        if (site.totalBytes > m_limits.maxSiteBytes) {
            throw std::runtime_error("The site is larger than " + sizeText(m_limits.maxSiteBytes) +
                                     ", too large to deploy");
        }
        file.sha1 = fileSha1(path);
        site.files.push_back(std::move(file));
    }
    if (site.files.empty()) {
        throw std::runtime_error("The site has no exported files to deploy");
    }
    return site;
}

// Once the history row exists, failures inside the try block end in the handlers below, which
// close the row and do not rethrow. An exception from opening the database or from begin() still
// reaches the caller.
void DeployService::run(const std::shared_ptr<store::NotesStore>& store,
                        const DeployParams& params, std::int32_t siteId,
                        const std::function<bool(const DeployEvent&)>& deliver,
                        const std::function<bool()>& stopRequested) const
{
    const SecretScrubber scrubber(params.secrets());
    const auto started = std::chrono::steady_clock::now();
    const auto elapsedMs = [&started] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
            .count();
    };
    const std::filesystem::path root = store->documentsRoot();
    DeployHistory history(store::NotesStore::databaseFile(root));
    const DeployLogEntry entry =
        history.begin(siteId, params.platform, params.remoteSiteId, wallClockMs(),
                      params.remoteSiteName);

    // Goes from true to false once and never back; after that, deliver() is not called again.
    std::atomic<bool> listening{true};
    // Set once the platform part starts; past it every network wait gives up.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::chrono::milliseconds allowed{0};
    std::atomic<bool> overDeadline{false};
    // Reports an event or leaves the run by throwing RunStopped. Every step that uses it is
    // therefore also a point where the run can end.
    const auto send = [&](const DeployEvent& event) {
        if (!listening.load() || !deliver(event)) {
            listening = false;
            throw RunStopped();
        }
    };
    // Polled by the platform client during its waits. It answers true for either reason but
    // records which one applied, because HttpsCancelled itself does not say. The deadline plays no
    // part until it is set further down.
    const auto cancelled = [&] {
        if (listening.load() && stopRequested && stopRequested()) {
            listening = false;
        }
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            overDeadline = true;
        }
        return !listening.load() || overDeadline.load();
    };

    try {
        send({.kind = DeployEvent::Kind::Started, .text = entry.id});

        bool needsExport = params.reExport;
        if (!needsExport) {
            try {
                // If the check itself fails, the state of the export is unknown and the site is
                // exported afresh.
                needsExport = !m_publisher.distHasArtifacts(root, siteId);
            } catch (const std::exception&) {
                needsExport = true;
            }
        }
        if (needsExport) {
            const auto exportStarted = std::chrono::steady_clock::now();
            bool failed = false;
            try {
                // The callback does not throw RunStopped through the publisher; it answers false
                // and leaves the flag, which is examined after exportSite returns.
                m_publisher.exportSite(
                    store, siteId, "", true, [&](const publish::ExportEvent& event) {
                        DeployEvent out;
                        switch (event.kind) {
                        case publish::ExportEvent::Kind::Started:
                            out = {.kind = DeployEvent::Kind::ExportStarted, .text = event.logPath};
                            break;
                        case publish::ExportEvent::Kind::Progress:
                            out = {.kind = DeployEvent::Kind::Exporting,
                                   .downloaded = event.downloaded,
                                   .pending = event.pending,
                                   .discovered = event.discovered,
                                   .failedCount = event.failedCount};
                            break;
                        case publish::ExportEvent::Kind::Done:
                            out = {.kind = DeployEvent::Kind::ExportDone,
                                   .logPath = event.logPath,
                                   .pages = event.pages,
                                   .durationMs = static_cast<std::uint64_t>(
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - exportStarted)
                                           .count())};
                            break;
                        case publish::ExportEvent::Kind::Failed:
                            failed = true;
                            out = {.kind = DeployEvent::Kind::ExportFailed,
                                   .text = event.message,
                                   .logPath = event.logPath,
                                   .failedCount = event.failedCount};
                            // Written before the listening test below, so a failed export reaches
                            // the history even when nobody is left to hear of it.
                            history.finishFailed(entry.id,
                                                 listening.load() ? "failed" : kStoppedByUser,
                                                 event.message, elapsedMs());
                            break;
                        }
                        if (!listening.load()) {
                            return false;
                        }
                        if (!deliver(out)) {
                            listening = false;
                            return false;
                        }
                        return true;
                    });
            } catch (const std::exception& error) {
                // Refused before it started (unknown site, an export already running).
                failed = true;
                // The row is closed before the event goes out, since send may throw.
                history.finishFailed(entry.id, "failed", scrubber.scrub(error.what()), elapsedMs());
                send({.kind = DeployEvent::Kind::ExportFailed, .text = scrubber.scrub(error.what())});
            }
            if (!listening.load()) {
                throw RunStopped();
            }
            // The row and the ExportFailed event have already told of the failure, so no Error
            // event follows.
            if (failed) {
                return;
            }
        }

        // Taken after the export, so a long export does not use up the platform's time; collecting
        // and hashing the files does count.
        const auto platformStarted = std::chrono::steady_clock::now();
        send({.kind = DeployEvent::Kind::Preparing});
        const DeploySite site = [&] {
            DeploySite collected = collectSite(publish::PublishService::distFolder(root, siteId));
            // The zip is built only if a client calls this. root and siteId are captured by value,
            // so the function does not depend on the locals of run().
            collected.archive = [this, root, siteId] {
                return m_publisher.distZipBytes(root, siteId);
            };
            return collected;
        }();
        // The column is signed, so the total is capped before the cast.
        history.setDistBytes(entry.id, static_cast<std::int64_t>(
                                           std::min<std::uint64_t>(site.totalBytes, INT64_MAX)));
        history.setStatus(entry.id, "uploading");
        send({.kind = DeployEvent::Kind::PreparingDone, .totalBytes = site.totalBytes});

        // A fixed allowance plus time in proportion to the size: 50000000 bytes at 1000000 bytes
        // per second add 50000 ms. A rate of 0 adds nothing and avoids the division.
        allowed = m_limits.runDeadline +
                  std::chrono::milliseconds(
                      m_limits.deadlineBytesPerSecond == 0
                          ? 0
                          : site.totalBytes * 1000U / m_limits.deadlineBytesPerSecond);
        deadline = platformStarted + allowed;

        DeployClientOptions options = DeployClientOptions::forPlatform(params.platform);
        if (m_limits.requestLimits) {
            // Replaces the limits as a whole, including a request timeout that forPlatform took
            // from the environment.
            options.limits = *m_limits.requestLimits;
        }
        // If the listener has gone, send throws RunStopped from inside the retry loop, so no
        // further attempt is made.
        options.retrying = [&](const DeployRetryNotice& notice) {
            send({.kind = DeployEvent::Kind::Retrying,
                  .text = notice.detail,
                  .retryReason = notice.reason,
                  .attempt = notice.attempt,
                  .attempts = notice.attempts});
        };
        // The callbacks refer to locals of run(), so the client must not outlive it. It is
        // declared after the flags and is therefore destroyed before them.
        auto client = DeployPlatformClient::create(params, cancelled, std::move(options));
        auto lastProgress = std::chrono::steady_clock::time_point{};
        DeployHooks hooks;
        hooks.uploaded = [&](std::uint64_t sent) {
            const auto now = std::chrono::steady_clock::now();
            // Holds back reports that follow each other too closely, except once all bytes are
            // sent, so the final one is not lost to the interval.
            if (sent < site.totalBytes &&
                now - lastProgress < std::chrono::milliseconds(kProgressIntervalMs)) {
                return;
            }
            lastProgress = now;
            // Whole percent, rounded down: 3 of 8 bytes give 37. Capping sent at the total keeps
            // the result at 100 or below, and an empty total counts as done instead of dividing by
            // zero.
            const auto percent = site.totalBytes == 0
                                     ? 100U
                                     : static_cast<std::uint32_t>(
                                           std::min<std::uint64_t>(sent, site.totalBytes) * 100 /
                                           site.totalBytes);
            send({.kind = DeployEvent::Kind::Uploading,
                  .bytesSent = sent,
                  .totalBytes = site.totalBytes,
                  .percent = percent});
        };
        hooks.deploying = [&] {
            // Stored before the event, so a listener that reads the history on hearing it finds
            // the new status.
            history.setStatus(entry.id, "deploying");
            send({.kind = DeployEvent::Kind::Deploying});
        };
        const DeployOutcome outcome = client->deploy(params.remoteSiteId, site, hooks);
        // Without a name from the platform, the one stored by begin() stays.
        if (!outcome.remoteSiteName.empty()) {
            history.setRemoteSiteName(entry.id, outcome.remoteSiteName);
        }
        // Taken once so that the history and the Done event show the same duration.
        const auto duration = elapsedMs();
        history.finishSuccess(entry.id, outcome.url, duration);
        send({.kind = DeployEvent::Kind::Done,
              .text = outcome.url,
              .durationMs = static_cast<std::uint64_t>(duration)});
    } catch (const RunStopped&) {
        // RunStopped is a std::exception, so its handler has to stay ahead of the general one,
        // which would record a stopped run as failed.
        history.finishFailed(entry.id, kStoppedByUser, "", elapsedMs());
    } catch (const HttpsCancelled&) {
        // Both reasons arrive as HttpsCancelled. The deadline counts as a failure only while
        // somebody still listens; if the listener left as well, the run is recorded as cancelled.
        if (overDeadline.load() && listening.load()) {
            // Names the computed allowance, which includes the share for the site's size, not the
            // fixed part alone.
            const std::string message =
                "The deploy did not finish within " + durationText(allowed);
            history.finishFailed(entry.id, "failed", message, elapsedMs());
            (void)deliver({.kind = DeployEvent::Kind::Error, .text = message});
        } else {
            history.finishFailed(entry.id, kStoppedByUser, "", elapsedMs());
        }
    } catch (const std::exception& error) {
        // The text can hold a platform's answer or a library's message, so it is scrubbed once
        // here for both the history and the event.
        const std::string message = scrubber.scrub(error.what());
        history.finishFailed(entry.id, "failed", message, elapsedMs());
        // The row is written in either case; only the event depends on a listener.
        if (listening.load()) {
            (void)deliver({.kind = DeployEvent::Kind::Error, .text = message});
        }
    }
}

} // namespace vesko::deploy

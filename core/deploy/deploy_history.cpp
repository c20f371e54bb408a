/*
 * Stores deploy runs as rows of one SQLite table, opening a fresh connection for every call.
 * begin() inserts the row and returns the id that the setters and the two finish methods use to
 * update it; nothing here checks the order of statuses. list() and prune() share one ordering, so
 * what is pruned is the tail of what is listed. markInterruptedStale() closes rows whose run never
 * reached a final status.
 */
#include "deploy/deploy_history.h"

#include "store/sqlite_connection.h"
#include "store/uuid.h"

#include <mutex>

namespace vesko::deploy {

using store::SqliteConnection;
using store::SqliteTransaction;

namespace {

// seq grows with each insert and breaks ties between rows with the same started_at. The columns
// with defaults are those begin() leaves out. IF NOT EXISTS skips a table that is already there,
// so a column added here will not reach existing databases.
constexpr const char* kDeployLogSchema = R"sql(
CREATE TABLE IF NOT EXISTS deploy_log (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    site_id INTEGER NOT NULL,
    platform TEXT NOT NULL,
    remote_site_name TEXT NOT NULL,
    remote_site_id TEXT NOT NULL,
    status TEXT NOT NULL,
    deploy_url TEXT NOT NULL DEFAULT '',
    error_message TEXT NOT NULL DEFAULT '',
    duration_ms INTEGER NOT NULL DEFAULT 0,
    dist_bytes INTEGER NOT NULL DEFAULT 0,
    started_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS deploy_log_by_site ON deploy_log(site_id, started_at);
)sql";

// Lists the final statuses rather than the running ones, so a new intermediate status counts as
// unfinished by itself, while a new final status must be added here.
constexpr const char* kUnfinished =
    "status NOT IN ('success', 'failed', 'interrupted', 'cancelled')";

// One connection per call: history work is rare and each call is short. The table lives
// beside the notes' own tables; creating it is idempotent.
std::unique_ptr<SqliteConnection> openHistory(const std::filesystem::path& file)
{
    auto connection = std::make_unique<SqliteConnection>(file, SqliteConnection::Access::ReadWrite,
                                                         true);
    // The mutex is shared by all calls in this process, so two threads opening the history do not
    // run the schema statements at the same time.
    static std::mutex schemaMutex;
    const std::lock_guard lock(schemaMutex);
    connection->exec(kDeployLogSchema);
    return connection;
}

// Reads columns by position, so the order must match the SELECT in list(); change both together.
DeployLogEntry rowOf(store::SqliteStatement& row)
{
    DeployLogEntry entry;
    entry.id = row.text(0);
    entry.siteId = static_cast<std::int32_t>(row.int64(1));
    entry.platform = row.text(2);
    entry.remoteSiteName = row.text(3);
    entry.remoteSiteId = row.text(4);
    entry.status = row.text(5);
    entry.deployUrl = row.text(6);
    entry.errorMessage = row.text(7);
    entry.durationMs = row.int64(8);
    entry.distBytes = row.int64(9);
    entry.startedAt = row.int64(10);
    return entry;
}

} // namespace

DeployHistory::DeployHistory(std::filesystem::path databaseFile) : m_file(std::move(databaseFile))
{
}

std::vector<DeployLogEntry> DeployHistory::list(std::optional<std::int32_t> siteId) const
{
    auto db = openHistory(m_file);
    const std::string columns =
        "SELECT id, site_id, platform, remote_site_name, remote_site_id, status, deploy_url, "
        "error_message, duration_ms, dist_bytes, started_at FROM deploy_log ";
    // The parameter exists only when a site is given, so it is bound under the same condition.
    // Without a site the rows of all sites are listed together.
    auto statement = db->prepare(columns + (siteId ? "WHERE site_id = ?1 " : "") +
                                 "ORDER BY started_at DESC, seq DESC");
    if (siteId) {
        statement->bind(1, static_cast<std::int64_t>(*siteId));
    }
    std::vector<DeployLogEntry> out;
    while (statement->step()) {
        out.push_back(rowOf(*statement));
    }
    return out;
}

DeployLogEntry DeployHistory::begin(std::int32_t siteId, const std::string& platform,
                                    const std::string& remoteSiteId, std::int64_t startedAt,
                                    const std::string& remoteSiteName)
{
    DeployLogEntry entry;
    entry.id = store::Uuid::v4();
    entry.siteId = siteId;
    entry.platform = platform;
    // The same fallback goes into the row and the returned entry, so the history has a name to
    // show before the platform reports one.
    entry.remoteSiteName = remoteSiteName.empty() ? remoteSiteId : remoteSiteName;
    entry.remoteSiteId = remoteSiteId;
    entry.status = "preparing";
    entry.startedAt = startedAt;
    auto db = openHistory(m_file);
    // deploy_url, error_message, duration_ms and dist_bytes take their schema defaults, which
    // equal the empty and zero values in the returned entry.
    db->prepare("INSERT INTO deploy_log (id, site_id, platform, remote_site_name, "
                "remote_site_id, status, started_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        ->bind(1, entry.id)
        .bind(2, static_cast<std::int64_t>(siteId))
        .bind(3, platform)
        .bind(4, entry.remoteSiteName)
        .bind(5, remoteSiteId)
        .bind(6, entry.status)
        .bind(7, startedAt)
        .run();
    return entry;
}

void DeployHistory::setStatus(const std::string& id, const std::string& status)
{
    auto db = openHistory(m_file);
    // An id with no row, for instance one pruned meanwhile, matches nothing and changes nothing;
    // the other updates by id behave the same.
    db->prepare("UPDATE deploy_log SET status = ?2 WHERE id = ?1")->bind(1, id).bind(2, status).run();
}

void DeployHistory::setRemoteSiteName(const std::string& id, const std::string& name)
{
    auto db = openHistory(m_file);
    db->prepare("UPDATE deploy_log SET remote_site_name = ?2 WHERE id = ?1")
        ->bind(1, id)
        .bind(2, name)
        .run();
}

void DeployHistory::setDistBytes(const std::string& id, std::int64_t bytes)
{
    auto db = openHistory(m_file);
    db->prepare("UPDATE deploy_log SET dist_bytes = ?2 WHERE id = ?1")->bind(1, id).bind(2, bytes).run();
}

void DeployHistory::finishSuccess(const std::string& id, const std::string& url,
                                  std::int64_t durationMs)
{
    auto db = openHistory(m_file);
    // Sets the status, address and duration in a single statement, so a reader never sees a
    // successful row without its address. Any earlier error text is cleared.
    db->prepare("UPDATE deploy_log SET status = 'success', deploy_url = ?2, error_message = '', "
                "duration_ms = ?3 WHERE id = ?1")
        ->bind(1, id)
        .bind(2, url)
        .bind(3, durationMs)
        .run();
}

// Serves every ending but success: the caller passes "failed" or "cancelled" as the status.
// deploy_url is left as it was.
void DeployHistory::finishFailed(const std::string& id, const std::string& status,
                                 const std::string& message, std::int64_t durationMs)
{
    auto db = openHistory(m_file);
    db->prepare("UPDATE deploy_log SET status = ?2, error_message = ?3, duration_ms = ?4 "
                "WHERE id = ?1")
        ->bind(1, id)
        .bind(2, status)
        .bind(3, message)
        .bind(4, durationMs)
        .run();
}

std::uint64_t DeployHistory::prune(std::int32_t siteId, std::uint32_t keep)
{
    auto db = openHistory(m_file);
    SqliteTransaction transaction(*db, SqliteTransaction::Kind::Write);
    // Three rows started at 10, 20 and 20 with seq 1, 2 and 3 and keep = 2: the subquery picks seq
    // 3 and 2, and seq 1 goes. With keep = 0 it picks nothing and all rows of the site are
    // deleted. The outer site_id test is what protects the other sites, whose rows are not in the
    // subquery.
    db->prepare("DELETE FROM deploy_log WHERE site_id = ?1 AND seq NOT IN (SELECT seq FROM "
                "deploy_log WHERE site_id = ?1 ORDER BY started_at DESC, seq DESC LIMIT ?2)")
        ->bind(1, static_cast<std::int64_t>(siteId))
        .bind(2, static_cast<std::int64_t>(keep))
        .run();
    // Read straight after the DELETE, before another statement can change the count.
    const auto removed = static_cast<std::uint64_t>(db->changes());
    transaction.commit();
    return removed;
}

std::uint64_t DeployHistory::markInterruptedStale(std::int32_t siteId, std::int64_t beforeMs)
{
    auto db = openHistory(m_file);
    // The comparison is strict: a run started exactly at beforeMs is left alone. beforeMs is on
    // the scale of started_at, which the service fills with wall-clock milliseconds.
    db->prepare(std::string("UPDATE deploy_log SET status = 'interrupted' WHERE site_id = ?1 "
                            "AND started_at < ?2 AND ") +
                kUnfinished)
        ->bind(1, static_cast<std::int64_t>(siteId))
        .bind(2, beforeMs)
        .run();
    return static_cast<std::uint64_t>(db->changes());
}

} // namespace vesko::deploy

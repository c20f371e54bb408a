/*
 * Lists Netlify sites and publishes a set of files to one of them. The calls to the API are built
 * by request, which adds the token, and go out through m_api, which also raises the failures. In a
 * deploy, the answer to the creation drives the rest: its id addresses the uploads and the polls,
 * its list of required digests picks the files to send, and its state is the first one looked at.
 * Progress reaches the caller through the hooks, first bytes, then the switch to waiting.
 */
#include "deploy/netlify_client.h"

#include "deploy/deploy_file_reader.h"

#include <QUrl>

#include <set>

namespace vesko::deploy {

namespace {

// Bounds the listing: 50 pages of 100 entries, so at most 5000 are looked at even if full pages
// keep coming.
constexpr int kMaxSitePages = 50;
constexpr std::size_t kSitesPerPage = 100;

// Slashes are left as they are, so a nested path keeps its folders: "a b/c.html" becomes
// "a%20b/c.html".
std::string netlifyPathPart(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text), "/").toStdString();
}

} // namespace

NetlifyClient::NetlifyClient(std::string token, DeployClientOptions options,
                             SecretScrubber scrubber, std::function<bool()> cancelled)
    : m_token(std::move(token)),
      m_api("Netlify", std::move(options), std::move(scrubber), std::move(cancelled))
{
}

HttpsRequest NetlifyClient::request(std::string method, const std::string& path) const
{
    return m_api.bearerRequest(std::move(method), path, m_token);
}

std::vector<RemoteSite> NetlifyClient::listSites()
{
    std::vector<RemoteSite> sites;
    for (int page = 1; page <= kMaxSitePages; ++page) {
        const nlohmann::json answer = m_api.json(request(
            "GET", "/sites?filter=all&per_page=" + std::to_string(kSitesPerPage) +
                       "&page=" + std::to_string(page)));
        if (!answer.is_array()) {
            m_api.fail("unexpected answer to the site list");
        }
        for (const auto& item : answer) {
            if (!item.is_object()) {
                continue;
            }
            std::string id = DeployApi::text(item, "site_id");
            if (id.empty()) {
                id = DeployApi::text(item, "id");
            }
            if (id.empty()) {
                continue;
            }
            const std::string url = DeployApi::text(item, "ssl_url");
            sites.push_back({id, DeployApi::text(item, "name"),
                             url.empty() ? std::nullopt : std::optional<std::string>(url)});
        }
        // A page that isn't full is the last one. The size includes entries skipped above, so
        // dropping one doesn't end the listing early. With exactly 200 entries, a third, empty
        // page ends it.
        if (answer.size() < kSitesPerPage) {
            break;
        }
    }
    return sites;
}

std::string NetlifyClient::siteName(const std::string& remoteSiteId)
{
    const nlohmann::json item =
        m_api.json(request("GET", "/sites/" + netlifyPathPart(remoteSiteId)));
    const std::string name = item.is_object() ? DeployApi::text(item, "name") : std::string();
    if (name.empty()) {
        m_api.fail("unexpected answer for the site");
    }
    return name;
}

DeployOutcome NetlifyClient::deploy(const std::string& remoteSiteId, const DeploySite& site,
                                    const DeployHooks& hooks)
{
    DeployOutcome outcome;
    // Looked up before anything is created, so a site whose name can't be read ends the deploy
    // here.
    outcome.remoteSiteName = siteName(remoteSiteId);

    nlohmann::json digests = nlohmann::json::object();
    for (const DeployFile& file : site.files) {
        digests["/" + file.path] = file.sha1;
    }
    HttpsRequest create =
        request("POST", "/sites/" + netlifyPathPart(remoteSiteId) + "/deploys");
    create.headers.emplace_back("Content-Type", "application/json");
    create.body = nlohmann::json{{"files", digests}}.dump();
    nlohmann::json deployment = m_api.json(std::move(create));
    const std::string id =
        deployment.is_object() ? DeployApi::text(deployment, "id") : std::string();
    if (id.empty()) {
        m_api.fail("the deploy was not created");
    }

    // Stays empty when the answer has no such array; then nothing is uploaded and the full size is
    // reported at once.
    std::set<std::string> required;
    if (const auto it = deployment.find("required"); it != deployment.end() && it->is_array()) {
        for (const auto& digest : *it) {
            if (digest.is_string()) {
                required.insert(digest.get<std::string>());
            }
        }
    }
    // Files the platform already holds count as sent at once.
    std::uint64_t sent = 0;
    std::set<std::string> uploaded;
    for (const DeployFile& file : site.files) {
        if (required.count(file.sha1) == 0) {
            sent += file.size;
        }
    }
    hooks.uploaded(sent);
    for (const DeployFile& file : site.files) {
        if (required.count(file.sha1) == 0) {
            continue;
        }
        // The insert succeeds only for the first file with a digest, so equal contents go up once
        // while the count still grows for each file. With a held file of 5 bytes and two equal
        // required ones of 10, the hook gets 5, 15 and 25.
        if (uploaded.insert(file.sha1).second) {
            HttpsRequest put = request("PUT", "/deploys/" + netlifyPathPart(id) + "/files/" +
                                                  netlifyPathPart(file.path));
            put.headers.emplace_back("Content-Type", "application/octet-stream");
            put.body = DeployFileReader::read(file);
            m_api.expectOk(std::move(put));
        }
        sent += file.size;
        hooks.uploaded(sent);
    }
    hooks.deploying();

    for (int poll = 0;; ++poll) {
        const std::string state = DeployApi::text(deployment, "state");
        if (state == "ready") {
            outcome.url = DeployApi::text(deployment, "ssl_url");
            if (outcome.url.empty()) {
                outcome.url = DeployApi::text(deployment, "deploy_ssl_url");
            }
            return outcome;
        }
        if (state == "error" || state == "rejected") {
            const std::string reason = DeployApi::text(deployment, "error_message");
            m_api.fail("the deploy failed" + (reason.empty() ? std::string() : ": " + reason));
        }
        // Checked after the state, so the last answer still counts: with maxPolls at 3, the
        // creation's answer and three polled ones are looked at before giving up.
        if (poll >= m_api.options().maxPolls) {
            m_api.fail("the deploy did not finish in time");
        }
        m_api.pause(m_api.options().pollInterval);
        deployment = m_api.json(request("GET", "/deploys/" + netlifyPathPart(id)));
    }
}

} // namespace vesko::deploy

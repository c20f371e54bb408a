/*
 * Lists Vercel projects and publishes a set of files to one of them. A deploy sends the contents
 * first, each under its digest, and gathers a manifest of paths, digests and sizes on the way. The
 * deployment is then created from that manifest, so its files are named by digest and not sent
 * again. The creation's answer gives the id to poll with and the first state to look at; the loop
 * ends with an address or a failure.
 */
#include "deploy/vercel_client.h"

#include "deploy/deploy_file_reader.h"

#include <QUrl>

namespace vesko::deploy {

namespace {

constexpr int kMaxProjectPages = 50;

// Encodes slashes too, so the text stays a single path segment or query value: "a/b" becomes
// "a%2Fb".
std::string encodedSegment(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

VercelClient::VercelClient(std::string token, DeployClientOptions options,
                           SecretScrubber scrubber, std::function<bool()> cancelled)
    : m_token(std::move(token)),
      m_api("Vercel", std::move(options), std::move(scrubber), std::move(cancelled))
{
}

HttpsRequest VercelClient::request(std::string method, const std::string& path) const
{
    return m_api.bearerRequest(std::move(method), path, m_token);
}

std::vector<RemoteSite> VercelClient::listSites()
{
    std::vector<RemoteSite> sites;
    std::string until;
    for (int page = 0; page < kMaxProjectPages; ++page) {
        const nlohmann::json answer =
            m_api.json(request("GET", "/v9/projects?limit=100" +
                                          (until.empty() ? "" : "&until=" + encodedSegment(until))));
        // On an answer that isn't an object, find gives end(), so this one test covers a wrong
        // type as well as a missing list.
        const auto projects = answer.find("projects");
        if (projects == answer.end() || !projects->is_array()) {
            m_api.fail("unexpected answer to the project list");
        }
        for (const auto& project : *projects) {
            if (project.is_object() && !DeployApi::text(project, "id").empty()) {
                sites.push_back({DeployApi::text(project, "id"), DeployApi::text(project, "name"),
                                 std::nullopt});
            }
        }
        // The cursor for the next page is nested in the answer. When it is missing, null or not an
        // integer, this was the last page; otherwise its number is sent back as "until".
        const nlohmann::json::json_pointer next("/pagination/next");
        if (!answer.contains(next) || !answer.at(next).is_number_integer()) {
            break;
        }
        until = std::to_string(answer.at(next).get<std::int64_t>());
    }
    return sites;
}

std::string VercelClient::siteName(const std::string& remoteSiteId)
{
    const nlohmann::json project =
        m_api.json(request("GET", "/v9/projects/" + encodedSegment(remoteSiteId)));
    const std::string name = project.is_object() ? DeployApi::text(project, "name") : std::string();
    if (name.empty()) {
        m_api.fail("unexpected answer for the project");
    }
    return name;
}

DeployOutcome VercelClient::deploy(const std::string& remoteSiteId, const DeploySite& site,
                                   const DeployHooks& hooks)
{
    DeployOutcome outcome;
    // The name is needed twice, for the outcome and for the creation request below, and a project
    // whose name can't be read stops the deploy before any upload.
    outcome.remoteSiteName = siteName(remoteSiteId);

    std::uint64_t sent = 0;
    nlohmann::json files = nlohmann::json::array();
    for (const DeployFile& file : site.files) {
        HttpsRequest upload = request("POST", "/v2/files");
        upload.headers.emplace_back("Content-Type", "application/octet-stream");
        upload.headers.emplace_back("x-vercel-digest", file.sha1);
        upload.body = DeployFileReader::read(file);
        m_api.expectOk(std::move(upload));
        // Counted only after the upload was accepted, so the hook gets a running total of
        // delivered bytes: files of 10 and 20 bytes report 10, then 30.
        sent += file.size;
        hooks.uploaded(sent);
        files.push_back({{"file", file.path}, {"sha", file.sha1}, {"size", file.size}});
    }
    hooks.deploying();

    HttpsRequest create = request("POST", "/v13/deployments?skipAutoDetectionConfirmation=1");
    create.headers.emplace_back("Content-Type", "application/json");
    // The nested pairs become JSON objects, and nullptr is written as null, so the framework is
    // sent explicitly as none instead of being left out.
    create.body = nlohmann::json{{"name", outcome.remoteSiteName},
                                 {"project", remoteSiteId},
                                 {"target", "production"},
                                 {"files", files},
                                 {"projectSettings", {{"framework", nullptr}}}}
                      .dump();
    nlohmann::json deployment = m_api.json(std::move(create));
    const std::string id =
        deployment.is_object() ? DeployApi::text(deployment, "id") : std::string();
    if (id.empty()) {
        m_api.fail("the deployment was not created");
    }
    for (int poll = 0;; ++poll) {
        const std::string state = DeployApi::text(deployment, "readyState");
        if (state == "READY") {
            const std::string host = DeployApi::text(deployment, "url");
            const auto aliases = deployment.find("alias");
            std::string alias;
            // The first alias wins over the deployment's own host, which is used when the list is
            // missing, empty or doesn't start with a string.
            if (aliases != deployment.end() && aliases->is_array() && !aliases->empty() &&
                (*aliases)[0].is_string()) {
                alias = (*aliases)[0].get<std::string>();
            }
            const std::string chosen = alias.empty() ? host : alias;
            outcome.url = chosen.empty() || chosen.rfind("http", 0) == 0 ? chosen : "https://" + chosen;
            return outcome;
        }
        if (state == "ERROR" || state == "CANCELED") {
            std::string reason = DeployApi::text(deployment, "errorMessage");
            m_api.fail("the deployment failed" + (reason.empty() ? std::string() : ": " + reason));
        }
        // The state is read before this limit is applied, so a deployment that is ready on the
        // last poll still succeeds. With maxPolls at 0, only the creation's answer is looked at.
        if (poll >= m_api.options().maxPolls) {
            m_api.fail("the deployment did not finish in time");
        }
        m_api.pause(m_api.options().pollInterval);
        deployment = m_api.json(request("GET", "/v13/deployments/" + encodedSegment(id)));
    }
}

} // namespace vesko::deploy

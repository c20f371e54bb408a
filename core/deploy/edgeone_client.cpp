/*
 * Talks to the EdgeOne Pages API and to the object storage it lends out for uploads. API calls go
 * through action(), which posts JSON to one address and unwraps the answer, so the other methods
 * see only the inner response object. deploy() needs its steps in order: look up the project,
 * fetch temporary storage credentials, put the zip under a signature made here, create a
 * deployment from the same key, then poll the deployment list until it ends. Errors leave through
 * m_api.fail, and the code after such a call relies on it not returning.
 */
#include "deploy/edgeone_client.h"

#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <chrono>

namespace vesko::deploy {

namespace {

// Together with the page size this bounds a listing to 50 requests, or 5000 projects, so a server
// that keeps answering full pages cannot hold the loop for ever.
constexpr int kEdgeOneMaxPages = 50;
constexpr int kEdgeOnePageSize = 100;

// Writes two lower-case digits per byte, high half first: 0x3c becomes "3c".
std::string hexOf(const unsigned char* data, std::size_t size)
{
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0xF];
    }
    return out;
}

// Answers hex text, not the raw digest: the 20 bytes of HMAC-SHA1 become 40 characters.
// storageAuthorization uses that text itself as the key of its second HMAC, so switching to raw
// bytes would change the signature.
std::string hmacSha1Hex(const std::string& key, const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    return hexOf(digest, length);
}

std::string sha1Hex(const std::string& text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return hexOf(digest, sizeof(digest));
}

// Slashes are left alone so that the path keeps its segments: "a b/c" becomes "a%20b/c". Only the
// request's URL uses this form; the signature is made over the unencoded path.
std::string encodedPath(const std::string& path)
{
    return QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString();
}

} // namespace

EdgeOneClient::EdgeOneClient(std::string platformName, std::string token,
                             DeployClientOptions options, SecretScrubber scrubber,
                             std::function<bool()> cancelled)
    : m_token(std::move(token)),
      m_api(std::move(platformName), std::move(options), std::move(scrubber), std::move(cancelled))
{
}

// Signs in two steps. The secret key signs the validity period, which gives a key good for that
// period alone; that key then signs a text holding the period and the SHA-1 of the request's
// description.
std::string EdgeOneClient::storageAuthorization(const std::string& secretId,
                                                const std::string& secretKey,
                                                const std::string& method,
                                                const std::string& path, const std::string& host,
                                                std::int64_t startSeconds, std::int64_t endSeconds)
{
    // Start 940 and end 4600 give "940;4600". The same text has to appear in the signing key, the
    // signed text and both time fields of the result.
    const std::string keyTime = std::to_string(startSeconds) + ";" + std::to_string(endSeconds);
    const std::string signKey = hmacSha1Hex(secretKey, keyTime);
    std::string lowerMethod = method;
    for (char& c : lowerMethod) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string httpString =
        lowerMethod + "\n" + path + "\n\nhost=" +
        QUrl::toPercentEncoding(QString::fromStdString(host)).toStdString() + "\n";
    const std::string stringToSign = "sha1\n" + keyTime + "\n" + sha1Hex(httpString) + "\n";
    return "q-sign-algorithm=sha1&q-ak=" + secretId + "&q-sign-time=" + keyTime +
           "&q-key-time=" + keyTime + "&q-header-list=host&q-url-param-list=&q-signature=" +
           hmacSha1Hex(signKey, stringToSign);
}

nlohmann::json EdgeOneClient::action(const std::string& name, nlohmann::json body) const
{
    HttpsRequest request;
    request.method = "POST";
    request.url = m_api.url("");
    request.headers = {{"Authorization", "Bearer " + m_token},
                       {"Content-Type", "application/json"},
                       {"Accept", "application/json"}};
    body["Action"] = name;
    request.body = body.dump();
    const nlohmann::json answer = m_api.json(std::move(request));
    if (!answer.is_object()) {
        m_api.fail("unexpected answer to " + name);
    }
    // Errors can come at two levels: a non-zero Code on the outer object, checked here, or an
    // Error object inside the response, checked further down. A missing or non-integer Code is let
    // through, and the shape check decides.
    if (const auto code = answer.find("Code");
        code != answer.end() && code->is_number_integer() && code->get<std::int64_t>() != 0) {
        const std::string message = DeployApi::text(answer, "Message");
        m_api.fail(message.empty() ? name + " failed" : message);
    }
    // Points into answer, so it is valid only while answer lives; the return at the end makes a
    // copy. The response is looked for under Data first, then at the top level.
    const nlohmann::json* response = nullptr;
    const nlohmann::json::json_pointer wrapped("/Data/Response");
    const nlohmann::json::json_pointer plain("/Response");
    if (answer.contains(wrapped) && answer.at(wrapped).is_object()) {
        response = &answer.at(wrapped);
    } else if (answer.contains(plain) && answer.at(plain).is_object()) {
        response = &answer.at(plain);
    } else {
        m_api.fail("unexpected answer to " + name);
    }
    if (const auto error = response->find("Error"); error != response->end() && error->is_object()) {
        const std::string code = DeployApi::text(*error, "Code");
        // The match is case-sensitive, hence two words: "AuthFailure" contains "Auth", while
        // "UnauthorizedOperation" is caught only by the second. Such errors are passed on with
        // status 401, others with 0.
        const bool auth = code.find("Auth") != std::string::npos ||
                          code.find("Unauthorized") != std::string::npos;
        m_api.fail((auth ? std::string("the access token was refused: ") : std::string()) +
                       DeployApi::text(*error, "Message"),
                   auth ? 401 : 0);
    }
    return *response;
}

std::vector<RemoteSite> EdgeOneClient::listSites()
{
    std::vector<RemoteSite> sites;
    for (int page = 0; page < kEdgeOneMaxPages; ++page) {
        // The offset advances by the page size, not by the number of sites kept, so entries
        // skipped below do not shift the following pages.
        const nlohmann::json response = action(
            "DescribePagesProjects",
            {{"Offset", page * kEdgeOnePageSize}, {"Limit", kEdgeOnePageSize}});
        const auto projects = response.find("Projects");
        if (projects == response.end() || !projects->is_array()) {
            m_api.fail("unexpected answer to the project list");
        }
        for (const auto& project : *projects) {
            // An entry without an id is dropped, since deploy() and siteName() address projects by
            // id.
            if (project.is_object() && !DeployApi::text(project, "ProjectId").empty()) {
                const std::string domain = DeployApi::text(project, "PresetDomain");
                sites.push_back(
                    {DeployApi::text(project, "ProjectId"), DeployApi::text(project, "Name"),
                     domain.empty() ? std::nullopt : std::optional<std::string>(domain)});
            }
        }
        const auto total = response.find("TotalCount");
        // A short page is the last one: with 230 projects the third page holds 30 and ends the
        // loop. The total saves a request when the count is an exact multiple: 200 projects end
        // after two pages instead of a third, empty one.
        if (projects->size() < static_cast<std::size_t>(kEdgeOnePageSize) ||
            (total != response.end() && total->is_number_integer() &&
             static_cast<std::int64_t>(sites.size()) >= total->get<std::int64_t>())) {
            break;
        }
    }
    return sites;
}

// Searches the whole listing, so the cost grows with the number of projects. An unknown id fails
// with status 404.
std::string EdgeOneClient::siteName(const std::string& remoteSiteId)
{
    for (const RemoteSite& site : listSites()) {
        if (site.id == remoteSiteId) {
            return site.name;
        }
    }
    m_api.fail("project not found: " + remoteSiteId, 404);
}

DeployOutcome EdgeOneClient::deploy(const std::string& remoteSiteId, const DeploySite& site,
                                    const DeployHooks& hooks)
{
    DeployOutcome outcome;
    // Done first, so an unknown project fails before anything is packed or uploaded.
    outcome.remoteSiteName = siteName(remoteSiteId);
    const std::vector<std::uint8_t> zip = site.archive();
    const std::string bytes(zip.begin(), zip.end());
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    // The object is named after the archive's content, so the same archive gets the same name
    // again.
    const std::string digestHex = hexOf(digest, sizeof(digest));

    const nlohmann::json storage =
        action("DescribePagesCosTempToken", {{"ProjectId", remoteSiteId}});
    const std::string bucket = DeployApi::text(storage, "Bucket");
    const std::string region = DeployApi::text(storage, "Region");
    std::string target = DeployApi::text(storage, "TargetPath");
    const nlohmann::json::json_pointer tmpId("/Credentials/TmpSecretId");
    const nlohmann::json::json_pointer tmpKey("/Credentials/TmpSecretKey");
    const nlohmann::json::json_pointer session("/Credentials/SessionToken");
    if (bucket.empty() || region.empty() || !storage.contains(tmpId) ||
        !storage.contains(tmpKey) || !storage.at(tmpId).is_string() ||
        !storage.at(tmpKey).is_string()) {
        m_api.fail("unexpected answer for the upload storage");
    }
    // Leading slashes go because one is added for the path later: "/a/b" gives the key
    // "a/b/<digest>.zip" and the path "/a/b/<digest>.zip".
    while (!target.empty() && target.front() == '/') {
        target.erase(0, 1);
    }
    const std::string key = (target.empty() ? std::string() : target + "/") + digestHex + ".zip";
    const std::string base = m_api.options().storageBaseUrl.empty()
                                 ? "https://" + bucket + ".cos." + region + ".myqcloud.com"
                                 : m_api.options().storageBaseUrl;
    const QUrl baseUrl(QString::fromStdString(base));
    // This is part of the signed text, so it must equal the Host header that is sent. port() is -1
    // when the address names no port, and nothing is appended then.
    const std::string host =
        baseUrl.host().toStdString() +
        (baseUrl.port() > 0 ? ":" + std::to_string(baseUrl.port()) : std::string());
    const std::string path = "/" + key;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    HttpsRequest put;
    put.method = "PUT";
    put.url = base + encodedPath(path);
    // The signature starts a minute in the past to tolerate a local clock running slightly ahead
    // of the storage's, and ends an hour from now.
    put.headers = {{"Authorization",
                    storageAuthorization(storage.at(tmpId).get<std::string>(),
                                         storage.at(tmpKey).get<std::string>(), "PUT", path, host,
                                         now - 60, now + 3600)},
                   {"Content-Type", "application/zip"}};
    if (storage.contains(session) && storage.at(session).is_string()) {
        put.headers.emplace_back("x-cos-security-token", storage.at(session).get<std::string>());
    }
    put.body = bytes;
    m_api.expectOk(std::move(put));
    // Reported once, after the storage accepted the whole zip, and in bytes of the site's files
    // rather than of the archive.
    hooks.uploaded(site.totalBytes);
    hooks.deploying();

    // TempBucketPath takes the key without the leading slash that the signed path has.
    const nlohmann::json created = action("CreatePagesDeployment",
                                          {{"ProjectId", remoteSiteId},
                                           {"ViaMeta", "Upload"},
                                           {"Provider", "Upload"},
                                           {"Env", "Production"},
                                           {"DistType", "Zip"},
                                           {"TempBucketPath", key}});
    const std::string deploymentId = DeployApi::text(created, "DeploymentId");
    if (deploymentId.empty()) {
        m_api.fail("the deployment was not created");
    }
    // The list is read before the first pause, so maxPolls of 3 means four requests and three
    // pauses.
    for (int poll = 0;; ++poll) {
        const nlohmann::json list = action(
            "DescribePagesDeployments", {{"ProjectId", remoteSiteId}, {"Offset", 0}, {"Limit", 50}});
        const auto deployments = list.find("Deployments");
        if (deployments != list.end() && deployments->is_array()) {
            // A deployment that is not in the list, or has a status other than those below, counts
            // as still running.
            for (const auto& item : *deployments) {
                if (!item.is_object() || DeployApi::text(item, "DeploymentId") != deploymentId) {
                    continue;
                }
                const std::string status = DeployApi::text(item, "Status");
                if (status == "Success") {
                    outcome.url = DeployApi::text(item, "Url");
                    if (outcome.url.empty()) {
                        outcome.url = DeployApi::text(item, "PreviewUrl");
                    }
                    if (!outcome.url.empty() && outcome.url.rfind("http", 0) != 0) {
                        outcome.url = "https://" + outcome.url;
                    }
                    return outcome;
                }
                if (status == "Failed" || status == "Fail") {
                    m_api.fail("the deployment failed");
                }
            }
        }
        if (poll >= m_api.options().maxPolls) {
            m_api.fail("the deployment did not finish in time");
        }
        m_api.pause(m_api.options().pollInterval);
    }
}

} // namespace vesko::deploy

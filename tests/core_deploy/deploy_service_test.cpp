// Deploy runs against loopback fakes of each platform's API: event order, history, failures,
// cancellation and that the token never leaves the request.

#include "deploy/deploy_history.h"
#include "deploy/deploy_service.h"
#include "deploy/edgeone_client.h"
#include "deploy/https_client.h"
#include "deploy/secret_scrubber.h"
#include "hostile_peer.h"
#include "loopback_http_server.h"
#include "publish/publish_service.h"
#include "store/notes_store.h"
#include "store/uuid.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <iterator>
#include <optional>

namespace vesko::deploy::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kToken = "tok-SECRET-42";

// Projects, uploads and deployments of one platform, answered the way its API does.
class FakeHosting final {
public:
    std::string platform;
    int projects = 3;
    int failUploadAt = -1; // uploads from this one on (counting from 0) answer 500
    bool neverReady = false; // deployments stay queued
    std::atomic<int> unavailable{0}; // this many requests answer 503 first
    std::atomic<int> uploads{0};

    FakeResponse answer(const FakeRequest& request)
    {
        if (unavailable > 0) {
            --unavailable;
            return {503, R"({"message":"try later"})"};
        }
        const bool edgeone = platform.rfind("edgeone", 0) == 0;
        if (edgeone && request.method == "PUT") {
            return upload();
        }
        const auto auth = request.headers.find("authorization");
        if (auth == request.headers.end() || auth->second != std::string("Bearer ") + kToken) {
            const std::string echoed = auth == request.headers.end() ? "" : auth->second;
            if (edgeone) {
                return {200, nlohmann::json{{"Code", 0},
                                            {"Data",
                                             {{"Response",
                                               {{"Error",
                                                 {{"Code", "AuthFailure.TokenFailure"},
                                                  {"Message", "invalid token " + echoed}}}}}}}}
                                 .dump()};
            }
            return {401, nlohmann::json{{"error", {{"message", "Not authorized: " + echoed}}},
                                        {"message", "Not authorized: " + echoed}}
                             .dump()};
        }
        if (platform == "vercel") {
            return vercel(request);
        }
        if (platform == "netlify") {
            return netlify(request);
        }
        return edgeOne(request);
    }

private:
    FakeResponse upload()
    {
        const int index = uploads++;
        if (failUploadAt >= 0 && index >= failUploadAt) {
            return {500, R"({"message":"storage unavailable"})"};
        }
        return {200, "{}"};
    }

    [[nodiscard]] nlohmann::json projectList(const char* idKey, const char* nameKey) const
    {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 1; i <= projects; ++i) {
            list.push_back({{idKey, "p" + std::to_string(i)}, {nameKey, "site-" + std::to_string(i)}});
        }
        return list;
    }

    FakeResponse vercel(const FakeRequest& r)
    {
        if (r.method == "GET" && r.target.rfind("/v9/projects?", 0) == 0) {
            return {200, nlohmann::json{{"projects", projectList("id", "name")},
                                        {"pagination", {{"next", nullptr}}}}
                             .dump()};
        }
        if (r.method == "GET" && r.target == "/v9/projects/p1") {
            return {200, R"({"id":"p1","name":"site-1"})"};
        }
        if (r.method == "POST" && r.target == "/v2/files") {
            return upload();
        }
        if (r.method == "POST" && r.target.rfind("/v13/deployments", 0) == 0) {
            return {200, R"({"id":"dpl_1","url":"site-1-abc.vercel.app","readyState":"QUEUED"})"};
        }
        if (r.method == "GET" && r.target == "/v13/deployments/dpl_1" && neverReady) {
            return {200, R"({"id":"dpl_1","url":"site-1-abc.vercel.app","readyState":"BUILDING"})"};
        }
        if (r.method == "GET" && r.target == "/v13/deployments/dpl_1") {
            return {200, R"({"id":"dpl_1","url":"site-1-abc.vercel.app","readyState":"READY","alias":["site-1.vercel.app"]})"};
        }
        return {404, R"({"message":"not found"})"};
    }

    FakeResponse netlify(const FakeRequest& r)
    {
        if (r.method == "GET" && r.target.rfind("/sites?", 0) == 0) {
            return {200, projectList("site_id", "name").dump()};
        }
        if (r.method == "GET" && r.target == "/sites/p1") {
            return {200, R"({"site_id":"p1","name":"site-1"})"};
        }
        if (r.method == "POST" && r.target == "/sites/p1/deploys") {
            nlohmann::json required = nlohmann::json::array();
            for (const auto& [path, sha] : nlohmann::json::parse(r.body)["files"].items()) {
                required.push_back(sha);
            }
            return {200, nlohmann::json{{"id", "d1"}, {"required", required}, {"state", "uploading"}}.dump()};
        }
        if (r.method == "PUT" && r.target.rfind("/deploys/d1/files/", 0) == 0) {
            return upload();
        }
        if (r.method == "GET" && r.target == "/deploys/d1") {
            return {200, R"({"id":"d1","state":"ready","ssl_url":"https://site-1.netlify.app"})"};
        }
        return {404, R"({"message":"not found"})"};
    }

    FakeResponse edgeOne(const FakeRequest& r)
    {
        const auto body = nlohmann::json::parse(r.body);
        const std::string action = body.value("Action", "");
        nlohmann::json response;
        if (action == "DescribePagesProjects") {
            response = {{"Projects", projectList("ProjectId", "Name")}, {"TotalCount", projects}};
        } else if (action == "DescribePagesCosTempToken") {
            response = {{"Bucket", "b-1"},
                        {"Region", "ap-guangzhou"},
                        {"TargetPath", "upload/p1"},
                        {"Credentials",
                         {{"TmpSecretId", "tmp-id"}, {"TmpSecretKey", "tmp-key"}, {"SessionToken", "s"}}}};
        } else if (action == "CreatePagesDeployment") {
            response = {{"DeploymentId", "e1"}};
        } else if (action == "DescribePagesDeployments") {
            response = {{"Deployments",
                         {{{"DeploymentId", "e1"}, {"Status", "Success"}, {"Url", "site-1.edgeone.app"}}}}};
        } else {
            return {400, R"({"Code":1,"Message":"unknown action"})"};
        }
        response["RequestId"] = "req";
        return {200, nlohmann::json{{"Code", 0}, {"Data", {{"Response", response}}}}.dump()};
    }
};

class TempRoot final {
public:
    TempRoot()
    {
        const char* base = std::getenv("MIRT_DOCUMENTS_ROOT");
        m_path = (base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                 ("deploy-" + store::Uuid::v4());
        std::filesystem::create_directories(m_path);
    }
    ~TempRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class DeployServiceTest : public ::testing::TestWithParam<std::string> {
protected:
    DeployServiceTest()
    {
        store::NotesStoreOptions options;
        options.durableCommits = false;
        m_store = std::make_shared<store::NotesStore>(m_root.path(), options);
        for (const char* name : {"VESKO_DEPLOY_VERCEL_API_BASE", "VESKO_DEPLOY_NETLIFY_API_BASE",
                                 "VESKO_DEPLOY_EDGEONE_CN_API_BASE",
                                 "VESKO_DEPLOY_EDGEONE_GLOBAL_API_BASE"}) {
            ::setenv(name, (m_server.url() + (std::string(name).find("EDGEONE") != std::string::npos ? "/v1" : "")).c_str(), 1);
        }
        ::setenv("VESKO_DEPLOY_EDGEONE_STORAGE_BASE", m_server.url().c_str(), 1);
        ::setenv("VESKO_DEPLOY_POLL_MS", "5", 1);
        ::setenv("VESKO_DEPLOY_RETRY_DELAY_MS", "2", 1);
        m_fake.platform = "vercel";
    }

    void writeDist(std::int32_t siteId, std::size_t extraBytes = 0)
    {
        const auto dist = publish::PublishService::distFolder(m_root.path(), siteId);
        std::filesystem::create_directories(dist / "assets");
        std::ofstream(dist / "index.html") << "<h1>Hello</h1>";
        std::ofstream(dist / "assets" / "site.css") << "body{}" << std::string(extraBytes, ' ');
    }

    DeployParams params(const std::string& platform, const std::string& token = kToken) const
    {
        DeployParams p;
        p.platform = platform;
        p.token = token;
        p.remoteSiteId = "p1";
        return p;
    }

    std::vector<DeployEvent> run(const DeployParams& p, std::int32_t siteId,
                                 const std::function<bool(const DeployEvent&)>& listen = {})
    {
        std::vector<DeployEvent> events;
        m_service.run(m_store, p, siteId, [&](const DeployEvent& event) {
            events.push_back(event);
            return listen ? listen(event) : true;
        });
        return events;
    }

    static std::vector<DeployEvent::Kind> kinds(const std::vector<DeployEvent>& events)
    {
        std::vector<DeployEvent::Kind> out;
        for (const auto& e : events) {
            if (out.empty() || out.back() != e.kind || e.kind != DeployEvent::Kind::Uploading) {
                out.push_back(e.kind);
            }
        }
        return out;
    }

    // Every text a user or a log could see after the runs.
    std::string everythingVisible(const std::vector<DeployEvent>& events) const
    {
        std::string all;
        for (const auto& e : events) {
            all += e.text + "\n" + e.logPath + "\n";
        }
        for (const auto& row : m_service.logList(m_store, std::nullopt)) {
            all += row.platform + row.remoteSiteName + row.remoteSiteId + row.status + row.deployUrl +
                   row.errorMessage + "\n";
        }
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.path(), ignored)) {
            if (entry.is_regular_file() && entry.path().extension() == ".log") {
                std::ifstream in(entry.path());
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return all;
    }

    TempRoot m_root;
    std::shared_ptr<store::NotesStore> m_store;
    FakeHosting m_fake;
    LoopbackHttpServer m_server{[this](const FakeRequest& r) { return m_fake.answer(r); }};
    publish::PublishService m_publisher;
    DeployService m_service{m_publisher, DeployService::Limits{}};
};

TEST_P(DeployServiceTest, ValidatesListsAndDeploysThroughThePlatformsApi)
{
    m_fake.platform = GetParam();
    EXPECT_EQ(m_service.validate(params(GetParam())), 3U);
    const auto sites = m_service.listRemoteSites(params(GetParam()));
    ASSERT_EQ(sites.size(), 3U);
    EXPECT_EQ(sites[0].id, "p1");
    EXPECT_EQ(sites[0].name, "site-1");
    m_fake.projects = 0;
    EXPECT_EQ(m_service.validate(params(GetParam())), 0U);
    m_fake.projects = 3;

    writeDist(4);
    const auto events = run(params(GetParam()), 4);
    using K = DeployEvent::Kind;
    EXPECT_THAT(kinds(events), ElementsAre(K::Started, K::Preparing, K::PreparingDone, K::Uploading,
                                           K::Deploying, K::Done));
    EXPECT_EQ(events[2].totalBytes, 20U);
    EXPECT_EQ(events[events.size() - 3].bytesSent, 20U);
    EXPECT_EQ(events[events.size() - 3].percent, 100U);
    EXPECT_THAT(events.back().text, HasSubstr("https://site-1."));

    const auto history = m_service.logList(m_store, 4);
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(history[0].id, events[0].text);
    EXPECT_EQ(history[0].status, "success");
    EXPECT_EQ(history[0].platform, GetParam());
    EXPECT_EQ(history[0].remoteSiteName, "site-1");
    EXPECT_EQ(history[0].remoteSiteId, "p1");
    EXPECT_EQ(history[0].deployUrl, events.back().text);
    EXPECT_EQ(history[0].distBytes, 20);
    EXPECT_GE(history[0].durationMs, 0);
    EXPECT_EQ(static_cast<std::uint64_t>(history[0].durationMs), events.back().durationMs);

    EXPECT_THAT(everythingVisible(events), Not(HasSubstr(kToken)));
    for (const auto& request : m_server.requests()) {
        EXPECT_EQ(request.target.find(kToken), std::string::npos);
    }
}

TEST_P(DeployServiceTest, ARefusedTokenFailsWithoutTheToken)
{
    m_fake.platform = GetParam();
    writeDist(4);
    auto wrong = params(GetParam(), std::string("wrong-") + kToken);
    try {
        (void)m_service.validate(wrong);
        FAIL() << "validate passed with a wrong token";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("refused"));
        EXPECT_THAT(error.what(), Not(HasSubstr(kToken)));
    }
    const auto events = run(wrong, 4);
    ASSERT_EQ(events.back().kind, DeployEvent::Kind::Error);
    EXPECT_THAT(events.back().text, Not(HasSubstr(kToken)));
    EXPECT_EQ(m_service.logList(m_store, 4).at(0).status, "failed");
    EXPECT_THAT(everythingVisible(events), Not(HasSubstr(kToken)));
}

INSTANTIATE_TEST_SUITE_P(Platforms, DeployServiceTest,
                         ::testing::Values("vercel", "netlify", "edgeone_cn", "edgeone_global"));

using DeployRunTest = DeployServiceTest;

TEST_F(DeployRunTest, AFailureMidUploadEndsInErrorAndAFailedEntry)
{
    writeDist(5);
    m_fake.failUploadAt = 1; // the second file, through every retry
    const auto events = run(params("vercel"), 5);
    EXPECT_EQ(m_fake.uploads.load(), 5); // one success, then the failure and three retries
    ASSERT_EQ(events.back().kind, DeployEvent::Kind::Error);
    EXPECT_THAT(events.back().text, HasSubstr("500"));
    const auto entry = m_service.logList(m_store, 5).at(0);
    EXPECT_EQ(entry.status, "failed");
    EXPECT_EQ(entry.errorMessage, events.back().text);
}

// The listener leaves only when the user stops the run (Cancel, or quitting mid-run).
TEST_F(DeployRunTest, AClosedListenerStopsTheRunAndMarksItCancelled)
{
    writeDist(6);
    const auto events = run(params("vercel"), 6, [](const DeployEvent& e) {
        return e.kind != DeployEvent::Kind::PreparingDone;
    });
    EXPECT_EQ(events.back().kind, DeployEvent::Kind::PreparingDone);
    EXPECT_EQ(m_service.logList(m_store, 6).at(0).status, "cancelled");
    for (const auto& request : m_server.requests()) {
        EXPECT_NE(request.target, "/v2/files");
    }
}

TEST_F(DeployRunTest, AListenerLeavingWhileThePlatformBuildsStopsTheWait)
{
    writeDist(6);
    m_fake.neverReady = true;
    std::atomic<bool> gone{false};
    std::vector<DeployEvent> events;
    const auto started = std::chrono::steady_clock::now();
    m_service.run(
        m_store, params("vercel"), 6,
        [&](const DeployEvent& e) {
            events.push_back(e);
            if (e.kind == DeployEvent::Kind::Deploying) {
                gone = true;
            }
            return true;
        },
        [&] { return gone.load(); });
    EXPECT_EQ(events.back().kind, DeployEvent::Kind::Deploying);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(m_service.logList(m_store, 6).at(0).status, "cancelled");
}

// A platform answering with endless interim answers once overflowed the stack; now the
// validation fails in words, and the run after it too.
TEST_F(DeployRunTest, APlatformFloodingInterimAnswersFailsClearly)
{
    HostilePeer flood([](PeerConnection& c) {
        for (int i = 0; i < 30000 && c.send("HTTP/1.1 100 Continue\r\n\r\n"); ++i) {
        }
    });
    ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", flood.url().c_str(), 1);
    try {
        (void)m_service.validate(params("vercel"));
        ADD_FAILURE() << "validated against a flood";
    } catch (const DeployApiError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Vercel: the server sent too many header lines"));
    }
    writeDist(9);
    const auto events = run(params("vercel"), 9);
    ASSERT_EQ(events.back().kind, DeployEvent::Kind::Error);
    EXPECT_THAT(events.back().text, HasSubstr("too many header lines"));
    EXPECT_EQ(flood.heads().size(), 8U) << "each call tries four times";
}

TEST_F(DeployRunTest, AnOversizedSiteIsRefusedBeforeAnyUpload)
{
    DeployService small(m_publisher, DeployService::Limits{.maxSiteBytes = 1024});
    writeDist(8, 4096);
    std::vector<DeployEvent> events;
    small.run(m_store, params("vercel"), 8, [&](const DeployEvent& e) {
        events.push_back(e);
        return true;
    });
    ASSERT_EQ(events.back().kind, DeployEvent::Kind::Error);
    EXPECT_THAT(events.back().text, HasSubstr("too large"));
    EXPECT_EQ(m_service.logList(m_store, 8).at(0).status, "failed");
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(DeployRunTest, ASiteWithoutOutputOrAskedToReExportIsExportedFirst)
{
    const std::string space = m_store->spaceCreate("Blog");
    store::PublishSiteIn in;
    in.title = "Blog";
    in.spaceId = space;
    in.theme = "tarbek/paper";
    in.configJson = "{}";
    const std::int32_t site = m_store->publishSiteCreate(in).id;
    store::NoteCreateIn note;
    note.title = "Hello";
    note.content = "# Hello";
    note.spaceId = space;
    (void)m_store->noteCreate(note);

    auto p = params("vercel");
    p.reExport = true;
    const auto events = run(p, site);
    using K = DeployEvent::Kind;
    const auto seen = kinds(events);
    ASSERT_GE(seen.size(), 8U);
    EXPECT_EQ(seen[0], K::Started);
    EXPECT_EQ(seen[1], K::ExportStarted);
    EXPECT_EQ(seen.back(), K::Done);
    const auto exportDone = std::find(seen.begin(), seen.end(), K::ExportDone);
    ASSERT_NE(exportDone, seen.end());
    EXPECT_EQ(*(exportDone + 1), K::Preparing);
    EXPECT_GT(std::find_if(events.begin(), events.end(),
                           [](const DeployEvent& e) { return e.kind == K::ExportDone; })
                  ->pages,
              0U);
}

TEST_F(DeployRunTest, AnUnknownSiteEndsInExportFailed)
{
    const auto events = run(params("vercel"), 99);
    ASSERT_EQ(events.back().kind, DeployEvent::Kind::ExportFailed);
    EXPECT_EQ(m_service.logList(m_store, 99).at(0).status, "failed");
}

// A platform that takes the connection and the request and then says nothing.
HostilePeer::Script silence()
{
    return [](PeerConnection& c) { (void)c.idle(std::chrono::minutes(5)); };
}

// Each request to a silent platform gives up after about a second.
HttpsClient::Limits quickRequests()
{
    HttpsClient::Limits limits;
    limits.connectTimeout = std::chrono::milliseconds(1000);
    limits.totalTimeout = std::chrono::milliseconds(1000);
    limits.lowSpeedTime = std::chrono::seconds(1);
    return limits;
}

std::vector<DeployEvent> retries(const std::vector<DeployEvent>& events)
{
    std::vector<DeployEvent> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [](const DeployEvent& e) { return e.kind == DeployEvent::Kind::Retrying; });
    return out;
}

TEST_F(DeployRunTest, ASilentPlatformIsTriedAgainVisiblyAndTheEntryKeepsTheProjectsName)
{
    HostilePeer silent(silence());
    ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", silent.url().c_str(), 1);
    DeployService service(m_publisher, DeployService::Limits{.requestLimits = quickRequests()});
    writeDist(11);
    auto p = params("vercel");
    p.remoteSiteName = "My blog";
    std::vector<DeployEvent> events;
    const auto started = std::chrono::steady_clock::now();
    service.run(m_store, p, 11, [&](const DeployEvent& e) {
        events.push_back(e);
        return true;
    });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    const auto notices = retries(events);
    ASSERT_EQ(notices.size(), 3U);
    for (std::size_t i = 0; i < notices.size(); ++i) {
        EXPECT_EQ(notices[i].retryReason, RetryReason::NoAnswer);
        EXPECT_EQ(notices[i].attempt, i + 2);
        EXPECT_EQ(notices[i].attempts, 4U);
    }
    ASSERT_EQ(events.back().kind, DeployEvent::Kind::Error);
    EXPECT_THAT(events.back().text, HasSubstr("Vercel: "));
    const auto entry = service.logList(m_store, 11).at(0);
    EXPECT_EQ(entry.status, "failed");
    EXPECT_EQ(entry.remoteSiteName, "My blog");
    EXPECT_EQ(entry.remoteSiteId, "p1");
}

TEST_F(DeployRunTest, AnAnswerAfterARetryEndsTheNotice)
{
    writeDist(12);
    m_fake.unavailable = 1;
    const auto events = run(params("vercel"), 12);
    const auto notices = retries(events);
    ASSERT_EQ(notices.size(), 2U);
    EXPECT_EQ(notices[0].retryReason, RetryReason::Failed);
    EXPECT_EQ(notices[0].text, "HTTP 503");
    EXPECT_EQ(notices[0].attempt, 2U);
    EXPECT_EQ(notices[1].retryReason, RetryReason::Answered);
    EXPECT_EQ(notices[1].attempt, 2U);
    EXPECT_EQ(events.back().kind, DeployEvent::Kind::Done);
    EXPECT_EQ(m_service.logList(m_store, 12).at(0).remoteSiteName, "site-1");
}

TEST_F(DeployRunTest, ARunPastItsDeadlineFailsClearly)
{
    HostilePeer silent(silence());
    ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", silent.url().c_str(), 1);
    // Every request would wait a minute; the run's deadline comes first.
    DeployService service(m_publisher,
                          DeployService::Limits{.runDeadline = std::chrono::milliseconds(1500),
                                                .deadlineBytesPerSecond = 0});
    writeDist(13);
    std::vector<DeployEvent> events;
    const auto started = std::chrono::steady_clock::now();
    service.run(m_store, params("vercel"), 13, [&](const DeployEvent& e) {
        events.push_back(e);
        return true;
    });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    ASSERT_EQ(events.back().kind, DeployEvent::Kind::Error);
    EXPECT_EQ(events.back().text, "The deploy did not finish within 2 seconds");
    const auto entry = service.logList(m_store, 13).at(0);
    EXPECT_EQ(entry.status, "failed");
    EXPECT_EQ(entry.errorMessage, events.back().text);
}

TEST_F(DeployRunTest, ALeavingListenerStopsARunWaitingOnASilentPlatformAtOnce)
{
    HostilePeer silent(silence());
    ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", silent.url().c_str(), 1);
    writeDist(14);
    std::vector<DeployEvent> events;
    std::optional<std::chrono::steady_clock::time_point> left;
    // The listener leaves as soon as the platform holds the first request.
    m_service.run(
        m_store, params("vercel"), 14,
        [&](const DeployEvent& e) {
            events.push_back(e);
            return true;
        },
        [&] {
            if (!left && !silent.heads().empty()) {
                left = std::chrono::steady_clock::now();
            }
            return left.has_value();
        });
    ASSERT_TRUE(left.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - *left, std::chrono::seconds(1));
    EXPECT_TRUE(retries(events).empty());
    EXPECT_NE(events.back().kind, DeployEvent::Kind::Error);
    EXPECT_EQ(m_service.logList(m_store, 14).at(0).status, "cancelled");
}

TEST(DeployClientOptionsTest, AnAddressOverrideIsTakenOnlyForThisMachine)
{
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"http://127.0.0.1:4567/", "http://127.0.0.1:4567"},
        {"http://localhost:80/v1", "http://localhost:80/v1"},
        {"https://[::1]:9", "https://[::1]:9"},
        {"https://example.com", "https://api.vercel.com"},
        {"http://127.0.0.1.example.com/", "https://api.vercel.com"},
        {"http://localhost@example.com/", "https://api.vercel.com"},
        {"http://[::1]:8080/v1/", "http://[::1]:8080/v1"},
        {"http://127.0.0.5:65535", "http://127.0.0.5:65535"},
        {"https://127.0.0.1:@evil.example", "https://api.vercel.com"},
        {"https://127.0.0.1:443@evil.example/", "https://api.vercel.com"},
        {"http://user:pw@127.0.0.1:8080", "https://api.vercel.com"},
        {"http://[::1]@evil.example", "https://api.vercel.com"},
        {"http://127.0.0.1:0/", "https://api.vercel.com"},
        {"http://127.0.0.1:65536/", "https://api.vercel.com"},
        {"http://127.0.0.1:80x/", "https://api.vercel.com"},
        {"http://127.0.0.1:8080?to=evil.example", "https://api.vercel.com"},
        {"http://127.0.0.1:8080#@evil.example", "https://api.vercel.com"},
        {"http://10.0.0.1:8080", "https://api.vercel.com"},
        {"http://[::2]:8080", "https://api.vercel.com"},
        {"ftp://127.0.0.1/", "https://api.vercel.com"},
    };
    for (const auto& c : cases) {
        ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", c.value, 1);
        EXPECT_EQ(vesko::deploy::DeployClientOptions::forPlatform("vercel").baseUrl, c.expected)
            << c.value;
    }
    ::unsetenv("VESKO_DEPLOY_VERCEL_API_BASE");
}

TEST(HttpsClientTest, RefusesAnUntrustedCertificateAndPlainHttpBeyondLoopback)
{
    LoopbackHttpServer tls([](const FakeRequest&) { return FakeResponse{200, "{}"}; }, true);
    const HttpsClient client;
    try {
        (void)client.send({.method = "GET", .url = tls.url() + "/"});
        FAIL() << "a self-signed certificate was accepted";
    } catch (const HttpsTransportError& error) {
        EXPECT_THAT(error.what(), HasSubstr("certificate"));
    }
    EXPECT_TRUE(tls.requests().empty());
    EXPECT_THROW((void)client.send({.method = "GET", .url = "http://example.com/"}),
                 HttpsTransportError);
    EXPECT_TRUE(HttpsClient::isLoopbackHost("127.0.0.2"));
    EXPECT_TRUE(HttpsClient::isLoopbackHost("::1"));
    EXPECT_FALSE(HttpsClient::isLoopbackHost("10.0.0.1"));
}

TEST(HttpsClientTest, ANetworkFailureIsATransportError)
{
    int port = 0;
    {
        LoopbackHttpServer closed([](const FakeRequest&) { return FakeResponse{}; });
        port = std::stoi(closed.url().substr(closed.url().rfind(':') + 1));
    }
    EXPECT_THROW((void)HttpsClient().send({.url = "http://127.0.0.1:" + std::to_string(port) + "/"}),
                 HttpsTransportError);
}

TEST(DeployParamsTest, TextFormRedactsEveryCredential)
{
    DeployParams p;
    p.platform = "edgeone_cn";
    p.token = kToken;
    p.secretId = "id-SECRET";
    p.remoteSiteId = "p1";
    EXPECT_EQ(p.toString(), "DeployParams(platform: edgeone_cn, token: <redacted>, secretId: "
                            "<redacted>, secretKey: null, remoteSiteId: p1, reExport: false)");
}

TEST(SecretScrubberTest, ReplacesEveryCredentialWhereverItAppears)
{
    const SecretScrubber scrubber({"key", "tok-SECRET-42", ""});
    EXPECT_EQ(scrubber.scrub("bad tok-SECRET-42, again tok-SECRET-42 and key"),
              "bad <redacted>, again <redacted> and <redacted>");
    EXPECT_EQ(scrubber.scrub("nothing"), "nothing");
    // A short secret never eats into a marker already written.
    EXPECT_EQ(SecretScrubber({"red", "xxredxx"}).scrub("xxredxx red"), "<redacted> <redacted>");
}

TEST(EdgeOneStorageTest, SignatureFollowsTheStoragesHmacScheme)
{
    const std::string header =
        EdgeOneClient::storageAuthorization("AKID", "KEY", "PUT", "/a.zip", "b.cos.r.myqcloud.com", 1, 2);
    EXPECT_THAT(header, HasSubstr("q-sign-algorithm=sha1&q-ak=AKID&q-sign-time=1;2&q-key-time=1;2"
                                  "&q-header-list=host&q-url-param-list=&q-signature="));
    EXPECT_EQ(header.size() - header.rfind('=') - 1, 40U);
    EXPECT_NE(header, EdgeOneClient::storageAuthorization("AKID", "KEY2", "PUT", "/a.zip",
                                                          "b.cos.r.myqcloud.com", 1, 2));
}

class DeployHistoryTest : public ::testing::Test {
protected:
    TempRoot m_root;
    DeployHistory m_history{m_root.path() / "notes.db"};
};

TEST_F(DeployHistoryTest, PruneKeepsTheNewestOfTheSite)
{
    for (int i = 0; i < 150; ++i) {
        (void)m_history.begin(1, "vercel", "p1", 1000 + i);
    }
    (void)m_history.begin(2, "netlify", "p2", 5);
    EXPECT_EQ(m_history.prune(1, 100), 50U);
    const auto rows = m_history.list(1);
    ASSERT_EQ(rows.size(), 100U);
    EXPECT_EQ(rows.front().startedAt, 1149);
    EXPECT_EQ(rows.back().startedAt, 1050);
    EXPECT_EQ(m_history.list(2).size(), 1U);
}

TEST_F(DeployHistoryTest, StaleMarkingTouchesOnlyUnfinishedEntriesStartedBefore)
{
    const auto old = m_history.begin(1, "vercel", "p1", 100);
    const auto oldDone = m_history.begin(1, "vercel", "p1", 110);
    m_history.finishSuccess(oldDone.id, "https://x", 5);
    const auto oldUploading = m_history.begin(1, "vercel", "p1", 120);
    m_history.setStatus(oldUploading.id, "uploading");
    const auto recent = m_history.begin(1, "vercel", "p1", 500);
    const auto otherSite = m_history.begin(2, "vercel", "p1", 100);
    EXPECT_EQ(m_history.markInterruptedStale(1, 200), 2U);
    std::map<std::string, std::string> status;
    for (const auto& row : m_history.list(std::nullopt)) {
        status[row.id] = row.status;
    }
    EXPECT_EQ(status[old.id], "interrupted");
    EXPECT_EQ(status[oldUploading.id], "interrupted");
    EXPECT_EQ(status[oldDone.id], "success");
    EXPECT_EQ(status[recent.id], "preparing");
    EXPECT_EQ(status[otherSite.id], "preparing");
}

} // namespace
} // namespace vesko::deploy::test

// The core's HTTP client against hostile peers on loopback: every misbehaviour ends in a clear
// error within the request's limits, and the process goes on.

#include "deploy/https_client.h"
#include "hostile_peer.h"
#include "loopback_http_server.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gmock/gmock.h>
#include <optional>

namespace vesko::deploy::test {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// Short limits, so that each hostile case ends in about a second.
HttpsClient::Limits shortLimits()
{
    HttpsClient::Limits limits;
    limits.connectTimeout = std::chrono::milliseconds(2000);
    limits.totalTimeout = std::chrono::milliseconds(2000);
    limits.lowSpeedBytes = 100;
    limits.lowSpeedTime = std::chrono::seconds(1);
    limits.maxResponseBytes = 64U * 1024U;
    return limits;
}

struct Outcome {
    std::string error; // empty when an answer came
    int status = 0;
    std::chrono::milliseconds took{0};
};

Outcome attempt(const HttpsClient& client, const HttpsRequest& request,
                const std::function<bool()>& cancelled = {})
{
    Outcome outcome;
    const auto started = Clock::now();
    try {
        outcome.status = client.send(request, cancelled).status;
    } catch (const HttpsTimedOut& error) {
        outcome.error = std::string("timed out: ") + error.what();
    } catch (const HttpsTransportError& error) {
        outcome.error = error.what();
    } catch (const HttpsCancelled& error) {
        outcome.error = std::string("cancelled: ") + error.what();
    }
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return outcome;
}

TEST(HttpsClientHostilePeerTest, EachMisbehaviourEndsInAClearErrorWithinItsLimits)
{
    const struct {
        const char* name;
        HostilePeer::Script script;
        const char* error;
    } cases[] = {
        {"thirty thousand interim answers",
         [](PeerConnection& c) {
             for (int i = 0; i < 30000 && c.send("HTTP/1.1 100 Continue\r\n\r\n"); ++i) {
             }
             (void)c.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
         },
         "too many header lines"},
        {"endless header lines",
         [](PeerConnection& c) {
             if (c.send("HTTP/1.1 200 OK\r\n")) {
                 while (c.send("X-Filler: " + std::string(40, 'f') + "\r\n")) {
                 }
             }
         },
         "too many header lines"},
        {"one byte a minute",
         [](PeerConnection& c) {
             while (c.send("H") && c.idle(std::chrono::minutes(1))) {
             }
         },
         "too slowly"},
        {"a steady trickle that never ends",
         [](PeerConnection& c) {
             if (c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) {
                 while (c.send(std::string(300, 'x')) && c.idle(std::chrono::milliseconds(100))) {
                 }
             }
         },
         "timed out: no complete answer within 2 seconds"},
        {"a declared body beyond the cap",
         [](PeerConnection& c) {
             (void)c.send("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n" +
                          std::string(100000, 'x'));
         },
         "too large"},
        {"an undeclared body beyond the cap",
         [](PeerConnection& c) {
             if (c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) {
                 while (c.send(std::string(8192, 'x'))) {
                 }
             }
         },
         "too large"},
    };
    const HttpsClient client(shortLimits());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostilePeer peer(c.script);
        const Outcome outcome = attempt(client, {.method = "POST", .url = peer.url() + "/v1", .body = "{}"});
        EXPECT_THAT(outcome.error, HasSubstr(c.error));
        EXPECT_LT(outcome.took, std::chrono::milliseconds(2000 + 1000));
    }
}

TEST(HttpsClientHostilePeerTest, CancellationEndsAStalledRequestAtOnce)
{
    HostilePeer stalled([](PeerConnection& c) { (void)c.idle(std::chrono::minutes(1)); });
    HttpsClient::Limits limits;
    const auto cancelAt = Clock::now() + std::chrono::milliseconds(300);
    const Outcome outcome = attempt(HttpsClient(limits), {.url = stalled.url() + "/"},
                                    [cancelAt] { return Clock::now() >= cancelAt; });
    EXPECT_THAT(outcome.error, HasSubstr("cancelled"));
    EXPECT_LT(outcome.took, std::chrono::milliseconds(1000));
}

TEST(HttpsClientHostilePeerTest, RedirectsAreAnsweredAsTheyAreUnlessTheCallerFollowsThem)
{
    LoopbackHttpServer other([](const FakeRequest&) { return FakeResponse{200, "{\"other\":1}"}; });
    const std::string elsewhere = other.url() + "/landing";
    HostilePeer redirecting([&elsewhere](PeerConnection& c) {
        (void)c.send("HTTP/1.1 302 Found\r\nLocation: " + elsewhere +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    const HttpsClient client(shortLimits());
    const HttpsRequest request{.method = "POST",
                               .url = redirecting.url() + "/v1",
                               .headers = {{"Authorization", "Bearer SECRET"}},
                               .body = "{}"};

    EXPECT_EQ(attempt(client, request).status, 302);
    EXPECT_TRUE(other.requests().empty()) << "the other host was contacted";

    HttpsRequest following = request;
    following.maxRedirects = 3;
    EXPECT_EQ(attempt(client, following).status, 200);
    ASSERT_EQ(other.requests().size(), 1U);
    EXPECT_EQ(other.requests()[0].method, "GET");
    EXPECT_EQ(other.requests()[0].target, "/landing");
    EXPECT_EQ(other.requests()[0].headers.count("authorization"), 0U)
        << "a credential followed the redirect to another origin";
}

TEST(HttpsClientHostilePeerTest, FollowedRedirectsKeepTheAddressRulesAndEnd)
{
    const struct {
        const char* location;
        const char* error;
    } cases[] = {
        {"http://example.com/", "only allowed to loopback"},
        {"ftp://127.0.0.1/", "unsupported address scheme"},
        {"http://user:pw@127.0.0.1/", "user information"},
        {"/again", "too many redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        HostilePeer peer([&c](PeerConnection& conn) {
            (void)conn.send(std::string("HTTP/1.1 307 Temporary Redirect\r\nLocation: ") +
                            c.location + "\r\nContent-Length: 0\r\n\r\n");
        });
        const Outcome outcome =
            attempt(HttpsClient(shortLimits()), {.url = peer.url() + "/", .maxRedirects = 4});
        EXPECT_THAT(outcome.error, HasSubstr(c.error));
    }
}

// The system's proxy settings are used, except for loopback addresses.
TEST(HttpsClientProxyTest, TheEnvironmentsProxyCarriesRemoteRequestsButNeverLoopbackOnes)
{
    HostilePeer proxy([](PeerConnection& c) {
        (void)c.send("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    });
    LoopbackHttpServer direct([](const FakeRequest&) { return FakeResponse{200, "{}"}; });
    const char* const names[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    ::setenv("https_proxy", proxy.url().c_str(), 1);
    ::setenv("http_proxy", proxy.url().c_str(), 1);

    const HttpsClient client(shortLimits());
    const Outcome remote = attempt(client, {.url = "https://share.example.invalid/v1/shares"});
    const Outcome loopback = attempt(client, {.url = direct.url() + "/"});
    for (const auto& [name, value] : saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    EXPECT_FALSE(remote.error.empty());
    ASSERT_EQ(proxy.heads().size(), 1U);
    EXPECT_THAT(proxy.heads()[0], ::testing::StartsWith("CONNECT share.example.invalid:443 "));
    EXPECT_EQ(loopback.status, 200) << loopback.error;
    EXPECT_EQ(direct.requests().size(), 1U);
}

TEST(HttpsClientAddressTest, OnlyCheckedAddressesAreUsedAsTheyWereParsed)
{
    const struct {
        const char* url;
        const char* rebuilt; // empty: refused
    } cases[] = {
        {"https://API.example.com/v1/x?a=1", "https://api.example.com:443/v1/x?a=1"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"http://[::1]:9/p", "http://[::1]:9/p"},
        {"http://localhost/", "http://localhost:80/"},
        {"https://127.0.0.1:@evil.example/", ""},
        {"https://user@api.example.com/", ""},
        {"http://example.com/", ""},
        {"http://127.0.0.1:99999/", ""},
        {"file:///etc/passwd", ""},
        {"gopher://127.0.0.1/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        if (*c.rebuilt == '\0') {
            EXPECT_THROW((void)HttpsClient::checkedUrl(c.url), HttpsTransportError);
        } else {
            EXPECT_EQ(HttpsClient::checkedUrl(c.url), c.rebuilt);
        }
    }
}

} // namespace
} // namespace vesko::deploy::test

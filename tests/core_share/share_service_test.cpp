// Note shares against a loopback fake of the sharing service: the protocol, the local records,
// the settings, the limits and that the manage key never leaves its header.

#include "hostile_peer.h"
#include "loopback_http_server.h"
#include "share/share_client.h"
#include "share/share_error.h"
#include "share/share_service.h"
#include "share/share_service_settings.h"
#include "store/notes_store.h"
#include "store/uuid.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <map>
#include <mutex>
#include <thread>

namespace vesko::share {
namespace {

using deploy::test::FakeRequest;
using deploy::test::FakeResponse;
using deploy::test::LoopbackHttpServer;
using ::testing::HasSubstr;
using ::testing::Not;

// Shares kept the way a sharing service would: POST makes one with a manage key, the key
// guards PUT, GET and DELETE, a missing share is 404.
class FakeShareService final {
public:
    struct Stored {
        std::string title;
        std::string markdown;
        std::string key;
    };

    // The order of the checks matters. The delay comes first, then `failWith` replaces the answer
    // on every route without touching `shares`. POST is handled before the key check because a new
    // share has no key yet, and an unknown id gives 404 before any key is looked at. The lock is
    // held through the delay as well, so requests are answered one at a time.
    FakeResponse answer(const FakeRequest& request)
    {
        const std::lock_guard lock(m_mutex);
        if (delay.count() > 0) {
            std::this_thread::sleep_for(delay);
        }
        if (failWith) {
            return *failWith;
        }
        if (request.method == "POST" && request.target == "/v1/shares") {
            const auto body = nlohmann::json::parse(request.body);
            // The counter only goes up, even when `shares` is emptied, so an id is not used twice.
            // The first POST gives "s1" with the key "key-s1-SECRET", the next one "s2".
            const std::string id = "s" + std::to_string(++m_next);
            shares[id] = {body.at("title"), body.at("markdown"), "key-" + id + "-SECRET"};
            return {201, nlohmann::json{{"id", id}, {"url", urlOf(id)}, {"manageKey", shares[id].key}}
                             .dump()};
        }
        const std::string prefix = "/v1/shares/";
        if (request.target.rfind(prefix, 0) != 0) {
            return {404, R"({"error":"no such route"})"};
        }
        const std::string id = request.target.substr(prefix.size());
        const auto found = shares.find(id);
        if (found == shares.end()) {
            return {404, R"({"error":"no such share"})"};
        }
        const auto auth = request.headers.find("authorization");
        if (auth == request.headers.end() || auth->second != "Bearer " + found->second.key) {
            return {403, R"({"error":"wrong key"})"};
        }
        if (request.method == "GET") {
            return {200, nlohmann::json{{"id", id}, {"url", urlOf(id)}}.dump()};
        }
        if (request.method == "PUT") {
            const auto body = nlohmann::json::parse(request.body);
            found->second.title = body.at("title");
            found->second.markdown = body.at("markdown");
            return {200, nlohmann::json{{"id", id}, {"url", urlOf(id)}}.dump()};
        }
        if (request.method == "DELETE") {
            shares.erase(found);
            return {204, ""};
        }
        return {405, "{}"};
    }

    static std::string urlOf(const std::string& id) { return "https://share.test/s/" + id; }

    std::map<std::string, Stored> shares;
    // While this is set every request gets this reply and nothing is stored, changed or erased;
    // reset it to get the normal behaviour back.
    std::optional<FakeResponse> failWith;
    std::chrono::milliseconds delay{0};

private:
    std::mutex m_mutex;
    int m_next = 0;
};

class TempRoot final {
public:
    TempRoot()
    {
        // The environment variable, when set, chooses the parent directory; otherwise the system's
        // temporary directory is used. The random part of the name keeps tests that run side by
        // side apart.
        const char* base = std::getenv("MIRT_DOCUMENTS_ROOT");
        m_path = (base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                 ("share-" + store::Uuid::v4());
        std::filesystem::create_directories(m_path / "user");
    }
    ~TempRoot()
    {
        // The overload with an error code reports a failed removal there instead of throwing,
        // since an exception leaving a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the same directory a second time, possibly while the other object is
    // still using it.
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class ShareServiceTest : public ::testing::Test {
protected:
    // Each test starts with settings that point to the loopback server and with one stored note,
    // whose note and history ids are kept for later edits.
    ShareServiceTest()
    {
        store::NotesStoreOptions options;
        options.durableCommits = false;
        m_store = std::make_shared<store::NotesStore>(m_root.path(), options);
        configure(m_server.url());
        store::NoteCreateIn note;
        note.title = "Trip";
        note.content = "# Trip\n\nDay one.";
        const auto made = m_store->noteCreate(note);
        m_noteId = made.noteId;
        m_historyId = made.historyId;
    }

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when this returns. A second call replaces the whole content, which is how tests switch to
    // another address.
    void configure(const std::string& serviceUrl) const
    {
        std::ofstream(m_root.path() / ShareServiceSettings::kRelativePath)
            << nlohmann::json{{"serviceUrl", serviceUrl}, {"siteName", "Share Test"}}.dump();
    }

    ShareService service(ShareClient::Options options = {})
    {
        // The clock reads `m_now` at the time of each call, so a test can move time forward under
        // a service that already exists. It captures the fixture, so the service must not outlive
        // it.
        return {m_store, m_root.path(), options, [this] { return m_now; }};
    }

    // When nothing is thrown the fixed text comes back, so an operation that wrongly succeeds
    // fails the comparison with the expected message.
    template <class Fn> std::string failureOf(Fn&& fn)
    {
        try {
            fn();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(no failure)";
    }

    // Members are destroyed in reverse order, and that order is needed here. The server goes
    // before the fake its handler calls, and the fixture lets go of the store before the directory
    // under it is removed.
    TempRoot m_root;
    std::shared_ptr<store::NotesStore> m_store;
    FakeShareService m_fake;
    LoopbackHttpServer m_server{[this](const FakeRequest& r) { return m_fake.answer(r); }};
    std::string m_noteId;
    std::string m_historyId;
    std::int64_t m_now = 1'000;
};

TEST_F(ShareServiceTest, CreateLookUpUpdateAndDelete)
{
    auto shares = service();
    EXPECT_EQ(shares.get(m_noteId), std::nullopt);
    EXPECT_TRUE(m_server.requests().empty()) << "a note without a share asks nobody";

    const ShareResult made = shares.post(m_noteId);
    // The two numbers are the creation and the update time, equal for a new share. After the later
    // update the first stays 1'000 and the second becomes 2'000.
    EXPECT_EQ(made, (ShareResult{"s1", 1'000, 1'000, FakeShareService::urlOf("s1")}));
    ASSERT_EQ(m_fake.shares.count("s1"), 1U);
    EXPECT_EQ(m_fake.shares["s1"].title, m_store->noteDetail(m_noteId).title);
    EXPECT_EQ(m_fake.shares["s1"].markdown, "# Trip\n\nDay one.");
    // Creating a share sends no authorization header, because the key only arrives with the answer
    // to this request.
    EXPECT_EQ(m_server.requests().back().headers.count("authorization"), 0U);

    EXPECT_EQ(shares.get(m_noteId), made);

    store::NoteUpdateIn edit;
    edit.noteId = m_noteId;
    edit.parentHistoryId = m_historyId;
    edit.content = "# Trip\n\nDay two.";
    (void)m_store->noteUpdate(edit);
    // Moving the clock between the two posts is what makes the update time tell them apart.
    m_now = 2'000;
    const ShareResult updated = shares.post(m_noteId);
    EXPECT_EQ(updated, (ShareResult{"s1", 1'000, 2'000, made.shareUrl}));
    // A second post of the same note goes to the existing share, so the id and address stay the
    // same and the service still holds one share.
    EXPECT_EQ(m_server.requests().back().method, "PUT");
    EXPECT_EQ(m_fake.shares["s1"].markdown, "# Trip\n\nDay two.");
    EXPECT_EQ(m_fake.shares.size(), 1U);

    shares.remove(m_noteId);
    EXPECT_EQ(m_server.requests().back().method, "DELETE");
    EXPECT_TRUE(m_fake.shares.empty());
    EXPECT_EQ(shares.get(m_noteId), std::nullopt);
    shares.remove(m_noteId); // nothing left to remove is not a failure
}

TEST_F(ShareServiceTest, AShareTheServiceLostIsNoneAndIsMadeAgain)
{
    auto shares = service();
    (void)shares.post(m_noteId);
    // Emptying the fake directly leaves the local side unaware, so the next look-up runs into a
    // 404, which must come out as no share and not as an error.
    m_fake.shares.clear();
    EXPECT_EQ(shares.get(m_noteId), std::nullopt);

    (void)shares.post(m_noteId);
    m_fake.shares.clear();
    const ShareResult again = shares.post(m_noteId); // PUT answers 404, then a new share
    // The three creations are the first post, the one after the failed look-up and this one, so
    // the ids run s1, s2, s3.
    EXPECT_EQ(again.shareId, "s3");
    EXPECT_EQ(m_fake.shares.count("s3"), 1U);
    EXPECT_EQ(shares.get(m_noteId), again);
}

TEST_F(ShareServiceTest, AnotherServiceAddressDoesNotSeeTheOldShare)
{
    auto shares = service();
    (void)shares.post(m_noteId);
    // The service object was made before this change, so the expected result also depends on the
    // settings being read again after construction.
    configure("https://127.0.0.1:9");
    EXPECT_EQ(shares.get(m_noteId), std::nullopt);
}

TEST_F(ShareServiceTest, EveryOperationNeedsAConfiguredService)
{
    const std::vector<std::string> settings = {
        "",                                  // no file at all
        R"({"siteName":"Share Test"})",      // no address
        R"({"serviceUrl":"   "})",           // a blank one
        R"({"serviceUrl":null})",
    };
    for (const auto& text : settings) {
        SCOPED_TRACE(text);
        const auto file = m_root.path() / ShareServiceSettings::kRelativePath;
        // The fixture has already written valid settings, so the file must go first; otherwise the
        // empty row would test a configured service.
        std::filesystem::remove(file);
        if (!text.empty()) {
            std::ofstream(file) << text;
        }
        auto shares = service();
        EXPECT_EQ(failureOf([&] { (void)shares.post(m_noteId); }), "Sharing service is not configured");
        EXPECT_EQ(failureOf([&] { (void)shares.get(m_noteId); }), "Sharing service is not configured");
        EXPECT_EQ(failureOf([&] { shares.remove(m_noteId); }), "Sharing service is not configured");
    }
    EXPECT_TRUE(m_server.requests().empty());
}

TEST(ShareServiceSettingsTest, OnlyHttpsOrLoopbackHttpAddresses)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"https://share.example.org/", "https://share.example.org"},
        {" https://share.example.org/base// ", "https://share.example.org/base"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://share.example.org", ""},
        {"ftp://share.example.org", ""},
        {"https://user:pw@share.example.org", ""},
        {"https://share.example.org/?a=1", ""},
        {"share.example.org", ""},
    };
    for (const auto& [address, expected] : table) {
        SCOPED_TRACE(address);
        if (expected.empty()) {
            EXPECT_THROW((void)ShareServiceSettings::normalizeServiceUrl(address), ShareError);
        } else {
            EXPECT_EQ(ShareServiceSettings::normalizeServiceUrl(address), expected);
        }
    }
}

TEST_F(ShareServiceTest, ServiceFailuresAreReadableAndNeverCarryTheKey)
{
    auto shares = service();
    (void)shares.post(m_noteId);
    // The key is copied now because the replies below are built from it, and each message is then
    // searched for it.
    const std::string key = m_fake.shares["s1"].key;
    struct Case {
        FakeResponse response;
        std::string contains;
    };
    // The first reply echoes the manage key in its error text, and the message must show a
    // placeholder instead. The row with the javascript address needs the raw string delimiter `j`,
    // because its text contains a closing parenthesis followed by a quote, which would end a plain
    // raw string early.
    const std::vector<Case> table = {
        {{500, R"({"error":"disk full for )" + key + "\"}"}, "Sharing service request failed (HTTP 500): disk full for <redacted>"},
        {{403, R"({"error":"no"})"}, "refused this device's key for the share (HTTP 403)"},
        {{200, R"({"id":"../etc","url":"https://share.test/x"})"}, "without a valid id"},
        {{200, R"j({"id":"s1","url":"javascript:alert(1)"})j"}, "not an https address"},
        {{200, "<html>"}, "not a share"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.response.body);
        m_fake.failWith = c.response;
        const std::string message = failureOf([&] { (void)shares.get(m_noteId); });
        EXPECT_THAT(message, HasSubstr(c.contains));
        EXPECT_THAT(message, Not(HasSubstr(key)));
    }
    m_fake.failWith.reset();
    EXPECT_EQ(shares.get(m_noteId)->shareId, "s1") << "a failed look-up keeps the record";
}

TEST_F(ShareServiceTest, ANewShareNeedsAKeyAndAnHttpsAddress)
{
    auto shares = service();
    // The first reply has no manage key and the second has one but a plain http address. Either
    // defect alone must stop the share from being recorded, even though the status is 201.
    m_fake.failWith = FakeResponse{201, R"({"id":"s9","url":"https://share.test/s9"})"};
    EXPECT_THAT(failureOf([&] { (void)shares.post(m_noteId); }), HasSubstr("valid manage key"));
    m_fake.failWith = FakeResponse{201, R"({"id":"s9","url":"http://share.test/s9","manageKey":"k"})"};
    EXPECT_THAT(failureOf([&] { (void)shares.post(m_noteId); }), HasSubstr("not an https address"));
    m_fake.failWith.reset();
    EXPECT_EQ(shares.get(m_noteId), std::nullopt) << "nothing was recorded";
}

TEST_F(ShareServiceTest, TimeLimitAndSizeCap)
{
    ShareClient::Options options;
    options.timeLimit = std::chrono::milliseconds(1000);
    // The limit is 2048 bytes, shown as 2 KB in the message, and the note of 3000 bytes is over
    // it.
    options.maxNoteBytes = 2048;
    store::NoteCreateIn big;
    big.content = std::string(3000, 'a');
    const std::string bigId = m_store->noteCreate(big).noteId;
    auto shares = service(options);
    EXPECT_EQ(failureOf([&] { (void)shares.post(bigId); }), "Note is too large to share (at most 2 KB)");
    EXPECT_TRUE(m_server.requests().empty()) << "an oversized note is never sent";

    // The fake waits 1500 ms while the client may take 1000 ms. The bound of 1450 ms below lies
    // under the fake's delay, so the test passes only if the client gave up by itself and did not
    // wait for the late answer.
    m_fake.delay = std::chrono::milliseconds(1500);
    auto slow = service(options);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { (void)slow.post(m_noteId); }),
              "Sharing service did not answer within 1 second");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1450));
}

TEST_F(ShareServiceTest, AServiceThatMisbehavesFailsInWordsWithinItsTimeLimit)
{
    const struct {
        const char* name;
        deploy::test::HostilePeer::Script script;
        const char* error;
    } cases[] = {
        {"interim answers without end",
         [](deploy::test::PeerConnection& c) {
             // The loop ends when a send fails, and the count keeps it finite if the other side
             // goes on reading.
             for (int i = 0; i < 30000 && c.send("HTTP/1.1 100 Continue\r\n\r\n"); ++i) {
             }
         },
         "Could not reach the sharing service: the server sent too many header lines"},
        {"a byte now and then",
         [](deploy::test::PeerConnection& c) {
             // Something arrives every 300 ms, so a limit that started anew with each read would
             // not run out. Only a limit on the whole request ends this after one second.
             while (c.send("HTTP/1.1 200 OK\r\nX: ") && c.idle(std::chrono::milliseconds(300))) {
             }
         },
         "Sharing service did not answer within 1 second"},
        {"a redirect elsewhere",
         [](deploy::test::PeerConnection& c) {
             (void)c.send("HTTP/1.1 307 Temporary Redirect\r\nLocation: https://elsewhere.example/"
                          "\r\nContent-Length: 0\r\n\r\n");
         },
         "Sharing service request failed (HTTP 307)"},
    };
    // The same limit holds for all rows, and the check below allows 500 ms on top of it for
    // starting and stopping. The redirect row expects the 307 itself as the failure, so the note
    // is not sent on to the other address.
    ShareClient::Options options;
    options.timeLimit = std::chrono::milliseconds(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deploy::test::HostilePeer peer(c.script);
        configure(peer.url());
        auto shares = service(options);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf([&] { (void)shares.post(m_noteId); }), c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    }
}

TEST_F(ShareServiceTest, UnverifiedCertificateIsRefused)
{
    // This server has a fake of its own, so its empty `shares` at the end shows that no note was
    // stored there before the connection was refused.
    FakeShareService other;
    LoopbackHttpServer tls([&other](const FakeRequest& r) { return other.answer(r); }, true);
    configure(tls.url());
    auto shares = service();
    EXPECT_THAT(failureOf([&] { (void)shares.post(m_noteId); }),
                HasSubstr("Could not reach the sharing service"));
    EXPECT_TRUE(other.shares.empty());
}

TEST_F(ShareServiceTest, OnlyLiveNotesAreShared)
{
    auto shares = service();
    // An unknown id, a deleted note and an empty id each have their own message, and all three
    // must fail before any request goes out, as the last check confirms.
    EXPECT_THAT(failureOf([&] { (void)shares.post("missing-note"); }), HasSubstr("not found"));
    m_store->noteDelete({m_noteId});
    EXPECT_EQ(failureOf([&] { (void)shares.post(m_noteId); }), "A note in the trash cannot be shared");
    EXPECT_EQ(failureOf([&] { (void)shares.post(""); }), "A note without an id cannot be shared");
    EXPECT_TRUE(m_server.requests().empty());
}

} // namespace
} // namespace vesko::share

/*
 * Tests the local HTTP API at two levels. Route tests turn text into a request and hand it
 * directly to LocalApiRoutes, with no socket, host check or token. Server tests start a
 * LocalApiServer on loopback and speak raw HTTP to it, after reading the token from the file the
 * server writes. They cover access, deadlines, overload and many clients at once. Every test has
 * its own store in a fresh folder.
 */
#include "localapi/local_api_routes.h"
#include "localapi/local_api_server.h"
#include "store/notes_store.h"
#include "store/uuid.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vesko::localapi {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class LocalApiTest : public ::testing::Test {
protected:
    // The folder name contains a new UUID, so tests running side by side never share a store. The
    // folder must exist before the store is opened in it.
    LocalApiTest()
    {
        const char* base = std::getenv("MIRT_DOCUMENTS_ROOT");
        m_root = (base != nullptr ? std::filesystem::path(base)
                                  : std::filesystem::temp_directory_path()) /
                 ("localapi-" + store::Uuid::v4());
        std::filesystem::create_directories(m_root);
        store::NotesStoreOptions options;
        // The folder is deleted after the test, so nothing written here has to survive a crash.
        options.durableCommits = false;
        m_store = std::make_shared<store::NotesStore>(m_root, options);
    }
    ~LocalApiTest() override
    {
        // Gives up the fixture's hold on the store before its files are removed. A server that is
        // a member of a derived fixture is already gone at this point.
        m_store.reset();
        std::error_code ignored;
        // The overload with an error code does not throw, which matters in a destructor: an
        // exception there would end the program.
        std::filesystem::remove_all(m_root, ignored);
    }

    // Builds a complete request as text, parses it and calls the routes directly. The parser
    // therefore decodes the target just as it does for the server, but Host and token play no
    // part.
    HttpResponse route(const std::string& method, const std::string& target,
                       const std::string& body = {})
    {
        HttpRequest request;
        // Content-Length counts bytes, as size() does, so bodies with Chinese text are measured
        // correctly.
        const std::string bytes = method + " " + target +
                                  " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\n\r\n" + body;
        EXPECT_EQ(HttpRequestParser::parse(bytes, request), HttpRequestParser::State::Done);
        return LocalApiRoutes::handle(request, *m_store);
    }

    std::filesystem::path m_root;
    // Shared because the callbacks given to the servers return a copy of this pointer whenever
    // they are asked for the store.
    std::shared_ptr<store::NotesStore> m_store;
};

// Follows one note through creation, reading, updating, listing by tag and searching. The search
// looks for a word that only the updated text contains, so it also shows that the update reached
// the index.
TEST_F(LocalApiTest, CreateReadUpdateListAndSearch)
{
    const HttpResponse created = route(
        "POST", "/notes",
        R"({"content":"# 会议\n讨论全文搜索","tags":["work"],"meta":{"z":{"y":1,"b":[2]},"a":1}})");
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string id = json::parse(created.body).at("id");

    const json note = json::parse(route("GET", "/notes/" + id).body);
    // The title is taken from the first heading, without its mark.
    EXPECT_EQ(note.at("title"), "会议");
    // Meta comes back as JSON text inside a string, so the comparison is exact down to order and
    // spacing.
    EXPECT_EQ(note.at("meta"), R"({"z":{"y":1,"b":[2]},"a":1})"); // members as sent

    // An update keeps the fields it does not name.
    const HttpResponse updated = route("PUT", "/notes/" + id, R"({"content":"# 会议\n新的内容"})");
    ASSERT_EQ(updated.status, 200) << updated.body;
    const json after = json::parse(route("GET", "/notes/" + id).body);
    EXPECT_EQ(after.at("content"), "# 会议\n新的内容");
    EXPECT_EQ(after.at("tags"), json::array({"work"}));

    EXPECT_EQ(json::parse(route("GET", "/notes?tag=work").body).at("items").size(), 1u);
    // The query is 新的 in percent-encoded UTF-8, three bytes for each character.
    const json found = json::parse(route("GET", "/notes/search?q=%E6%96%B0%E7%9A%84").body);
    ASSERT_EQ(found.at("items").size(), 1u);
    EXPECT_THAT(found.at("items")[0].at("summary").get<std::string>(), HasSubstr("<b>新的</b>"));
}

// One row of the error table: the request to send and the status it must get.
struct RouteError {
    const char* name;
    std::string method;
    std::string target;
    std::string body;
    int status;
};

void PrintTo(const RouteError& row, std::ostream* out)
{
    *out << row.name;
}

class LocalApiErrors : public LocalApiTest, public ::testing::WithParamInterface<RouteError> {};

// Besides the status, every failure must have a JSON object with an "error" member as its body, so
// clients can read all errors in the same way.
TEST_P(LocalApiErrors, AnswerTheirStatus)
{
    const HttpResponse response = route(GetParam().method, GetParam().target, GetParam().body);
    EXPECT_EQ(response.status, GetParam().status) << response.body;
    EXPECT_TRUE(json::parse(response.body).contains("error"));
}

// Meta may be sent as text, but that text has to hold an object: "[]" is valid JSON and still
// gives 400. A known path with the wrong method is 405 and an unknown path is 404, even when its
// bytes are not UTF-8. Ids, tags and search texts that are not valid UTF-8 give 400, as does an id
// with a line break in it.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalApiErrors,
    ::testing::Values(
        RouteError{"missing_note", "GET", "/notes/00000000-0000-4000-8000-000000000000", "", 404},
        RouteError{"body_not_object", "POST", "/notes", "[1]", 400},
        RouteError{"meta_not_object", "POST", "/notes", R"({"content":"x","meta":"[]"})", 400},
        RouteError{"wrong_field_type", "POST", "/notes", R"({"content":5})", 400},
        RouteError{"meta_text_nested_too_deeply", "POST", "/notes",
                   R"({"meta":")" + std::string(100, '[') + std::string(100, ']') + R"("})", 400},
        RouteError{"search_without_text", "GET", "/notes/search", "", 400},
        RouteError{"wrong_method", "DELETE", "/notes", "", 405},
        RouteError{"id_not_utf8", "GET", "/notes/%FF", "", 400},
        RouteError{"id_with_control_character", "PUT", "/notes/a%0Ab", "{}", 400},
        RouteError{"query_not_utf8", "GET", "/notes/search?q=%C3%28", "", 400},
        RouteError{"tag_not_utf8", "GET", "/notes?tag=%ED%A0%80", "", 400},
        RouteError{"unknown_path_not_utf8", "GET", "/sp%FFaces", "", 404},
        RouteError{"unknown_path", "GET", "/spaces", "", 404}),
    [](const auto& info) { return std::string(info.param.name); });

// A connected loopback socket whose reads give up after `waitSeconds`, or -1.
int connectTo(std::uint16_t port, int waitSeconds = 5)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The limit makes a missing answer end the read after a few seconds instead of hanging the
    // whole test run.
    const timeval limit{waitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // The socket is closed before this return, so the caller owns a descriptor only when the
        // result is not negative.
        return -1;
    }
    return fd;
}

// MSG_NOSIGNAL turns a write to a connection the server has closed into an error instead of a
// SIGPIPE that would kill the test program. The result is ignored because the answer read
// afterwards shows what happened.
void sendText(int fd, const std::string& text)
{
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// Everything the server sends until it closes; a reset or a read timeout is reported in the
// text, so a test sees it as a wrong answer.
std::string readAll(int fd)
{
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    // A result of 0 means that the server closed its side, which is the normal end. A negative one
    // is an error or the read timeout.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    if (n < 0) {
        // Text that arrived before the error is kept, and the marker is put after it.
        answer += errno == ECONNRESET ? "<reset>" : "<timed out>";
    }
    return answer;
}

// A raw HTTP exchange with the server over loopback.
std::string exchange(std::uint16_t port, const std::string& request)
{
    // The reading ends only when the server closes the connection, so this works for one request
    // per connection. A connection kept open would cost the full timeout.
    const int fd = connectTo(port);
    if (fd < 0) {
        return "connect failed";
    }
    sendText(fd, request);
    std::string answer = readAll(fd);
    ::close(fd);
    return answer;
}

// Walks through the access rules. A request needs both a Host that names the server's own address
// and port and the right token. A missing or wrong token gives 401, and a foreign Host gives 403
// even with the right token.
TEST_F(LocalApiTest, ServerListensOnLoopbackAndRequiresTheToken)
{
    LocalApiServer server(m_root / "data", [this] { return m_store; });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(server.url().rfind("http://127.0.0.1:", 0), 0u);

    std::ifstream file(server.tokenFile());
    std::string token;
    file >> token;
    ASSERT_EQ(token.size(), 64u);
    struct stat info {};
    ASSERT_EQ(::stat(server.tokenFile().c_str(), &info), 0);
    // Masking with 0777 drops the file type bits. What remains must be read and write for the
    // owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THAT(server.description(), HasSubstr(server.tokenFile().string()));
    // The description may say where the token is kept but must never contain the token itself.
    EXPECT_EQ(server.description().find(token), std::string::npos);

    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    EXPECT_THAT(exchange(server.port(), "GET /notes HTTP/1.1\r\n" + host + "\r\n"),
                HasSubstr("401 Unauthorized"));
    EXPECT_THAT(exchange(server.port(),
                         "GET /notes HTTP/1.1\r\n" + host + "Authorization: Bearer wrong\r\n\r\n"),
                HasSubstr("401 Unauthorized"));
    EXPECT_THAT(exchange(server.port(), "GET /notes HTTP/1.1\r\nHost: evil.example:" +
                                            std::to_string(server.port()) +
                                            "\r\nAuthorization: Bearer " + token + "\r\n\r\n"),
                HasSubstr("403 Forbidden"));
    const std::string ok =
        exchange(server.port(),
                 "GET /notes HTTP/1.1\r\n" + host + "Authorization: Bearer " + token + "\r\n\r\n");
    EXPECT_THAT(ok, HasSubstr("200 OK"));
    EXPECT_THAT(ok, HasSubstr(R"({"items":[]})"));
    EXPECT_THAT(exchange(server.port(), "garbage\r\n\r\n"), HasSubstr("400 Bad Request"));
}

// A server on the test's store, with the headers every request needs.
class LocalApiServerTest : public LocalApiTest {
protected:
    // The base class has already made m_root and m_store when the server starts, and the token
    // file can be read as soon as the server's constructor returns.
    LocalApiServerTest() : m_server(m_root / "data", [this] { return m_store; })
    {
        std::ifstream file(m_server.tokenFile());
        std::string token;
        file >> token;
        // Ends with a line break, so a request needs only one more to finish its head.
        m_headers = "Host: 127.0.0.1:" + std::to_string(m_server.port()) +
                    "\r\nAuthorization: Bearer " + token + "\r\n";
    }

    std::string post(const std::string& body)
    {
        return exchange(m_server.port(), "POST /notes HTTP/1.1\r\n" + m_headers +
                                             "Content-Length: " + std::to_string(body.size()) +
                                             "\r\n\r\n" + body);
    }

    // Being a member of the derived class, the server is destroyed before the base class drops the
    // store and deletes the folder.
    LocalApiServer m_server;
    std::string m_headers;
};

// Sends meta nested 100,000 levels deep, first as JSON and then as text inside a string. Code that
// descends one call per level could run out of stack, and as the server lives in the test process,
// that would end the whole program. The two requests that follow show that it still stores and
// lists notes.
TEST_F(LocalApiServerTest, DeeplyNestedMetaIsRefusedAndTheServerKeepsAnswering)
{
    constexpr int kLevels = 100'000;
    const std::string nested = std::string(kLevels, '[') + std::string(kLevels, ']');
    EXPECT_THAT(post(R"({"content":"x","meta":{"a":)" + nested + "}}"),
                HasSubstr("400 Bad Request"));
    // Here the outer JSON is flat and the brackets are only characters in a string, so the depth
    // has to be checked again when that string is read as JSON.
    EXPECT_THAT(post(R"({"content":"x","meta":")" + nested + R"("})"), HasSubstr("nested too deeply"));
    EXPECT_THAT(post(R"({"content":"still here"})"), HasSubstr("201 Created"));
    EXPECT_THAT(exchange(m_server.port(), "GET /notes HTTP/1.1\r\n" + m_headers + "\r\n"),
                HasSubstr("still here"));
}

TEST_F(LocalApiServerTest, SlowClientDoesNotHoldUpAnother)
{
    // Connects and sends half a request, then waits: the old server served one connection at
    // a time and kept the next caller waiting for the first one's ten-second deadline.
    const int slow = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_server.port());
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The blank line that ends a head is missing, so the server has to go on waiting for this
    // client.
    const std::string partial = "GET /notes HTTP/1.1\r\n";
    (void)::send(slow, partial.data(), partial.size(), MSG_NOSIGNAL);

    // The second request must be answered while the first is still open; a receive timeout
    // well under the deadline turns a wait into an empty answer instead of a hang.
    const int fast = ::socket(AF_INET, SOCK_STREAM, 0);
    const timeval limit{3, 0};
    ::setsockopt(fast, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ASSERT_EQ(::connect(fast, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /notes HTTP/1.1\r\n" + m_headers + "\r\n";
    (void)::send(fast, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // One read is enough, because the status line comes first in the answer.
    const ssize_t n = ::recv(fast, buffer, sizeof buffer, 0);
    ::close(fast);
    ::close(slow);
    // Checked only after both sockets are closed, so a failure here leaves none of them open.
    ASSERT_GT(n, 0);
    EXPECT_THAT(std::string(buffer, static_cast<std::size_t>(n)), HasSubstr("200 OK"));
}

TEST_F(LocalApiServerTest, TokenHolderIsServedWhileManyClientsWithoutItHoldConnections)
{
    // Half a head, and whole heads without the token whose bodies never come: the server used
    // to give each its own worker until its deadline, so seventeen of them shut everybody out.
    std::vector<int> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(connectTo(m_server.port()));
        // The head breaks off inside the Host value, so the server can't yet tell whether a token
        // will follow.
        sendText(held.back(), "GET /notes HTTP/1.1\r\nHost: 127.0.0.1:");
    }
    // The head is complete but has no token. It announces 1000 bytes of body and only one is ever
    // sent.
    const std::string noToken = "POST /notes HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(m_server.port()) +
                                "\r\nContent-Length: 1000\r\n\r\n{";
    for (int i = 0; i < 20; ++i) {
        const int fd = connectTo(m_server.port(), 3);
        sendText(fd, noToken);
        EXPECT_THAT(readAll(fd), HasSubstr("401 Unauthorized")); // at once, body unread
        // The descriptor is kept open on the client's side until the end, together with the
        // half-sent heads.
        held.push_back(fd);
    }

    // With 40 client sockets still held, a request with the token must be answered within the
    // three-second read limit.
    const int fd = connectTo(m_server.port(), 3);
    sendText(fd, "GET /notes HTTP/1.1\r\n" + m_headers + "\r\n");
    EXPECT_THAT(readAll(fd), HasSubstr("200 OK"));
    ::close(fd);
    for (const int open : held) {
        ::close(open);
    }
}

TEST_F(LocalApiServerTest, TokenHolderIsServedWhileAClientWithoutItTakesEveryWaitingPlace)
{
    // A local client keeps as many connections open as there are places for heads still
    // coming, sends half a head without the token on each and opens a new one whenever one is
    // answered: the server used to refuse every newcomer with 503 while they lasted.
    const int places = ServerLimits{}.maxWaiting;
    // Both lines are complete but the blank line is missing, so the head counts as unfinished and
    // takes up a waiting place.
    const std::string partial =
        "GET /notes HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server.port()) + "\r\n";
    std::vector<pollfd> held;
    for (int i = 0; i < places; ++i) {
        held.push_back({connectTo(m_server.port()), POLLIN, 0});
        sendText(held.back().fd, partial);
    }
    // Set by the test and read by the flooding thread, hence atomic.
    std::atomic<bool> stop{false};
    // From here until the join, only this thread touches the held connections, so they need no
    // lock.
    std::thread flooder([&] {
        while (!stop.load()) {
            // The wait of 10 ms lets the thread notice the stop flag soon, even when no connection
            // changes.
            if (::poll(held.data(), held.size(), 10) <= 0) {
                continue;
            }
            for (pollfd& p : held) {
                // An event means that the server has answered or closed this connection. It is
                // replaced immediately, so the places stay as full as one client can keep them.
                if (p.revents != 0) {
                    ::close(p.fd);
                    p.fd = connectTo(m_server.port());
                    sendText(p.fd, partial);
                }
            }
        }
    });
    // Gives the server time to take in the flood before the first request with the token arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    int served = 0;
    std::string refusals;
    for (int i = 0; i < 50; ++i) {
        const std::string answer =
            exchange(m_server.port(), "GET /notes HTTP/1.1\r\n" + m_headers + "\r\n");
        if (answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0) {
            ++served;
        } else {
            // Keeps only the status line for the failure message. Text without a line break, such
            // as "connect failed", is kept whole.
            refusals += answer.substr(0, answer.find('\r')) + "; ";
        }
    }
    stop.store(true);
    // The thread has to be finished before the descriptors are closed, or it could poll or replace
    // them at the same moment.
    flooder.join();
    for (const pollfd& p : held) {
        ::close(p.fd);
    }
    // Not one of the 50 requests may be refused. The message lists what the others got.
    EXPECT_EQ(served, 50) << refusals;
}

// One client stalls in its head and another in its body, and each must get a 408 rather than a
// silent close. The head has 200 ms and the request as a whole 400 ms.
TEST_F(LocalApiTest, HeadAndBodyHaveTheirOwnDeadlines)
{
    ServerLimits limits;
    limits.headDeadline = std::chrono::milliseconds(200);
    limits.requestDeadline = std::chrono::milliseconds(400);
    LocalApiServer server(m_root / "data", [this] { return m_store; }, limits);
    std::ifstream file(server.tokenFile());
    std::string token;
    file >> token;

    const auto start = std::chrono::steady_clock::now();
    const int slowHead = connectTo(server.port(), 3);
    sendText(slowHead, "GET /notes HTTP/1.1\r\n");
    const int slowBody = connectTo(server.port(), 3);
    // This head is complete and has the token, so the server waits for the body, of which 1 byte
    // out of 10 arrives.
    sendText(slowBody, "POST /notes HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(server.port()) + "\r\nAuthorization: Bearer " + token +
                           "\r\nContent-Length: 10\r\n\r\n{");
    EXPECT_THAT(readAll(slowHead), HasSubstr("408 Request Timeout"));
    EXPECT_THAT(readAll(slowBody), HasSubstr("408 Request Timeout"));
    // Two seconds are well above both deadlines and below the three-second read limit, so a server
    // that never answers cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ::close(slowHead);
    ::close(slowBody);
}

// Starts 50 clients against a server with room for few. Each must get either its notes or a
// readable 503; a dropped connection counts as neither.
TEST_F(LocalApiTest, OverflowIsAnsweredWithServiceUnavailableNeverAReset)
{
    // Few workers and waiting places and a slow store, so most of fifty clients overflow,
    // some before their request has even arrived.
    ServerLimits limits;
    // Two workers and four waiting places are far fewer than the 50 clients, which is what makes
    // refusals certain enough to test for.
    limits.maxWorkers = 2;
    limits.maxWaiting = 4;
    LocalApiServer server(m_root / "data", [this] {
        // Runs whenever the server asks for its store, so each such request keeps its worker busy
        // for at least 20 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_store;
    }, limits);
    std::ifstream file(server.tokenFile());
    std::string token;
    file >> token;
    const std::string request = "GET /notes HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(server.port()) + "\r\nAuthorization: Bearer " +
                                token + "\r\n\r\n";

    // Sized before the threads start. Each thread writes only its own element and the vector never
    // moves, so no lock is needed.
    std::vector<std::string> answers(50);
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The index is captured by value because it changes with the loop. The other variables
        // outlive the threads, which are joined below.
        clients.emplace_back([&, i] {
            const int fd = connectTo(server.port());
            if (fd < 0) {
                answers[i] = "connect failed";
                return;
            }
            sendText(fd, request);
            answers[i] = readAll(fd);
            ::close(fd);
        });
    }
    for (auto& client : clients) {
        // All answers are complete only after the joins; reading them earlier would race with the
        // clients.
        client.join();
    }
    int served = 0;
    int refused = 0;
    for (const std::string& answer : answers) {
        served += answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 ? 1 : 0;
        // A refusal counts only if its text also tells the client to try again.
        refused += answer.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0) == 0 &&
                           answer.find("try again") != std::string::npos
                       ? 1
                       : 0;
    }
    // Answers that begin with a reset or timeout marker, or with "connect failed", fall into
    // neither count and make the sum too small.
    EXPECT_EQ(served + refused, 50) << ::testing::PrintToString(answers);
    // Both outcomes have to occur. Otherwise the load was too light, or the server refused
    // everybody.
    EXPECT_GT(served, 0);
    EXPECT_GT(refused, 0);
}

// The escape %FF decodes to a byte that never occurs in UTF-8. The answer is a fixed text that
// does not repeat the id, so the body remains valid JSON.
TEST_F(LocalApiServerTest, BadNoteIdIsAPlainBadRequest)
{
    const std::string answer =
        exchange(m_server.port(), "GET /notes/%FF HTTP/1.1\r\n" + m_headers + "\r\n");
    EXPECT_THAT(answer, HasSubstr("400 Bad Request"));
    EXPECT_THAT(answer, HasSubstr(R"({"error":"the note id is not valid"})"));
}

// The server writes its URL to a JSON file so that other programs can find it. Parsing throws if
// the file is cut short, which fails the test.
TEST_F(LocalApiServerTest, AddressFileIsCompleteJson)
{
    std::ifstream file(m_root / "data" / "local-api.json");
    const json address = json::parse(file);
    EXPECT_EQ(address.at("url"), m_server.url());
    // Written beside its final name and renamed: no temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_root / "data")) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

} // namespace
} // namespace vesko::localapi

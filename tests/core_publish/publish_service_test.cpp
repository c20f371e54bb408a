// The preview server and the export over a real notes store, on loopback only.

#include "markdown/markdown_html_renderer.h"
#include "markdown/text_encoding.h"
#include "net/preview_server.h"
#include "net/site_crawler.h"
#include "publish/publish_service.h"
#include "publish_fixture.h"
#include "store/notes_store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <gmock/gmock.h>
#include <set>
#include <sstream>
#include <vector>

namespace vesko::publish::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Sends raw bytes to 127.0.0.1:port and answers the whole response.
std::string rawRequest(std::uint16_t port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // Tests compare with this text to tell that a port is closed.
        return "connect failed";
    }
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char chunk[4096];
    // Reads until the server closes the connection or recv fails. There is no time limit here,
    // unlike in openWith.
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
        response.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return response;
}

// The Host header has to name the loopback address, since the preview answers a foreign or missing
// host with 403. "Connection: close" makes the server end the connection, which is what ends the
// read loop.
std::string get(std::uint16_t port, const std::string& target)
{
    return rawRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(port) + "\r\nConnection: close\r\n\r\n");
}

// A connection that has sent `bytes` and waits; -1 when it could not connect.
int openWith(std::uint16_t port, const std::string& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A read gives up after three seconds, so a server that never answers fails the test instead
    // of hanging it.
    const timeval limit{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // The caller owns the descriptor and has to close it.
    return fd;
}

std::uint16_t portOf(const std::string& url)
{
    return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// A notes store with one space in a folder of its own, and the service under test. Sites and notes
// made through the helpers share that space, which is what puts the notes on the site's pages.
class PublishServiceTest : public ::testing::Test {
protected:
    PublishServiceTest()
    {
        store::NotesStoreOptions options;
        options.durableCommits = false;
        m_store = std::make_shared<store::NotesStore>(m_root.path(), options);
        m_space = m_store->spaceCreate("Blog");
    }

    // The built-in theme named here needs no package, so a preview or an export of this site works
    // without a zip.
    std::int32_t createSite(const std::string& title, const std::string& config = "{}")
    {
        store::PublishSiteIn in;
        in.title = title;
        in.spaceId = m_space;
        in.theme = "tarbek/paper";
        in.configJson = config;
        return m_store->publishSiteCreate(in).id;
    }

    // The page's file name follows from the title: "Hello" is served as /hello.html. The id
    // returned is needed to update the note later.
    std::string createNote(const std::string& title, const std::string& content)
    {
        store::NoteCreateIn in;
        in.title = title;
        in.content = content;
        in.spaceId = m_space;
        return m_store->noteCreate(in).noteId;
    }

    // Runs the export to its end and returns its events in order. An event is recorded before
    // onEvent sees it, and the listener always answers true, because false would cancel the
    // export.
    std::vector<ExportEvent> exportSite(std::int32_t siteId,
                                        const std::function<void(const ExportEvent&)>& onEvent = {})
    {
        std::vector<ExportEvent> events;
        m_service.exportSite(m_store, siteId, "", true, [&](const ExportEvent& event) {
            events.push_back(event);
            if (onEvent) {
                onEvent(event);
            }
            return true;
        });
        return events;
    }

    // Declared first, so it is created before the store that lives in it and removed after the
    // service and the store have been destroyed.
    TempFolder m_root;
    std::shared_ptr<store::NotesStore> m_store;
    std::string m_space;
    PublishService m_service;
};

TEST_F(PublishServiceTest, PreviewServesTheSiteFromCurrentNotesOnLoopback)
{
    const std::string noteId = createNote("Hello", "# Hello\n\nfirst text");
    const std::int32_t site = createSite("Preview Site");
    const std::string url = m_service.previewUrl(m_store, site, std::nullopt);
    EXPECT_THAT(url, StartsWith("http://127.0.0.1:"));
    const std::uint16_t port = portOf(url);
    EXPECT_THAT(get(port, "/"), HasSubstr("Preview Site"));
    EXPECT_THAT(get(port, "/hello.html"), HasSubstr("first text"));

    store::NoteUpdateIn change;
    change.noteId = noteId;
    change.content = "# Hello\n\nsecond text";
    change.spaceId = m_space;
    // An update names the revision it builds on, here the note's current one.
    change.parentHistoryId = m_store->noteDetail(noteId).historyId;
    (void)m_store->noteUpdate(change);
    // Same port and no restart in between: the page has to be made from the note as it is now, not
    // from a copy taken when the preview started.
    EXPECT_THAT(get(port, "/hello.html"), HasSubstr("second text"));
    // Asking again for a site already being previewed returns the running server's address.
    EXPECT_EQ(m_service.previewUrl(m_store, site, std::nullopt), url);
}

TEST_F(PublishServiceTest, PreviewUsesTheThemePackageAndRestartsKeepTheAddress)
{
    (void)createNote("Hello", "# Hello\n\ntext");
    store::PublishSiteIn in;
    in.title = "Themed";
    in.spaceId = m_space;
    in.theme = "me/plain";
    const std::int32_t site = m_store->publishSiteCreate(in).id;
    // The site may name a theme that is not there; the error comes when a preview is asked for
    // without a package, and its text names the theme.
    try {
        (void)m_service.previewUrl(m_store, site, std::nullopt);
        ADD_FAILURE() << "previewed an unknown theme";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "theme not found: me/plain");
    }
    const auto zip = m_root.path() / "plain.zip";
    // The smallest package these tests use: a manifest with the theme's name and one page
    // template. The template's class attribute is the mark searched for in the pages.
    writeZip(zip, {{"theme.yaml", "name: me/plain\n"},
                   {"templates/page.html", "<p class=plain>{{ page.title }}</p>"}});
    const std::string url = m_service.previewUrl(m_store, site, zip.string());
    const std::uint16_t port = portOf(url);
    EXPECT_THAT(get(port, "/hello.html"), HasSubstr("<p class=plain>Hello</p>"));
    EXPECT_TRUE(std::filesystem::exists(m_root.path() / "cache" / "publish" / "themes"));
    // A plain restart is given no package and a cold one gets it again; both must come back on the
    // same port, so that a page already open in a browser keeps working.
    EXPECT_EQ(m_service.previewRestart(m_store, site), url);
    EXPECT_EQ(m_service.previewColdRestart(m_store, site, zip.string()), url);
    EXPECT_THAT(get(port, "/hello.html"), HasSubstr("<p class=plain>Hello</p>"));
}

TEST_F(PublishServiceTest, AnExportAfterARestartUsesTheThemeTheSiteWasLastPreviewedWith)
{
    (void)createNote("Hello", "# Hello\n\ntext");
    store::PublishSiteIn in;
    in.title = "Themed";
    in.spaceId = m_space;
    in.theme = "me/plain";
    const std::int32_t site = m_store->publishSiteCreate(in).id;
    const auto zip = m_root.path() / "plain.zip";
    writeZip(zip, {{"theme.yaml", "name: me/plain\n"},
                   {"templates/page.html", "<p class=plain>{{ page.title }}</p>"}});
    (void)m_service.previewUrl(m_store, site, zip.string());

    // A new run of the program deploys without starting a preview first.
    PublishService restarted;
    // This service has no memory of the preview, so it can find the package only through what the
    // first one left behind on disk.
    std::vector<ExportEvent> events;
    restarted.exportSite(m_store, site, "", true, [&](const ExportEvent& event) {
        events.push_back(event);
        return true;
    });
    ASSERT_EQ(events.back().kind, ExportEvent::Kind::Done) << events.back().message;
    // Opens the file again on each call, so the second use below sees what the later export wrote.
    const auto page = [&] {
        std::ifstream file(PublishService::distFolder(m_root.path(), site) / "hello.html");
        return std::string{std::istreambuf_iterator<char>(file), {}};
    };
    EXPECT_THAT(page(), HasSubstr("<p class=plain>Hello</p>"));

    // The site's theme changed since: the package of the old one is not used for it.
    in.theme = "tarbek/paper";
    (void)m_store->publishSiteUpdate(site, in);
    PublishService again;
    // Without this, events.back() could still be the earlier export's if the new one sent nothing.
    events.clear();
    again.exportSite(m_store, site, "", true, [&](const ExportEvent& event) {
        events.push_back(event);
        return true;
    });
    ASSERT_EQ(events.back().kind, ExportEvent::Kind::Done) << events.back().message;
    // The exported page must come from the new theme even though the old package was the last one
    // previewed.
    EXPECT_THAT(page(), Not(HasSubstr("<p class=plain>")));
}

TEST_F(PublishServiceTest, PreviewRefusesWhatIsNotAPlainRequestForTheSite)
{
    (void)createNote("Hello", "text");
    const std::uint16_t port = portOf(m_service.previewUrl(m_store, createSite("S"), std::nullopt));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    struct Case {
        const char* label;
        std::string request;
        const char* status;
    };
    // %2e is a dot and %5c a backslash, so the encoded cases ask for a parent folder just as the
    // plain one does and get the same 404. The host cases are well-formed requests for a page that
    // exists; they fail on the host alone, and leaving the header out, as HTTP/1.0 permits, does
    // not help.
    const std::vector<Case> cases = {
        {"parent", "GET /../x HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
        {"encoded parent", "GET /%2e%2e/x HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
        {"encoded backslash", "GET /a%5c..%5cx HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
        {"post", "POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", "HTTP/1.1 405"},
        {"foreign host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", "HTTP/1.1 403"},
        {"no host", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 403"},
        {"missing page", "GET /nope.html HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
        {"head", "HEAD / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(rawRequest(port, c.request), StartsWith(c.status)) << c.label;
    }
    // The status was checked above; this asks again to look at the whole response, which for HEAD
    // must have no page in it.
    const std::string head = rawRequest(port, "HEAD / HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_THAT(head, Not(HasSubstr("<html")));
}

TEST(PreviewServer, SlowHeadsHoldNoWorkerAndAreAnsweredWhenLate)
{
    localapi::ServerLimits limits;
    // Short enough for the waiting connections to run into it well within their three-second read
    // limit.
    limits.headDeadline = std::chrono::milliseconds(300);
    net::PreviewServer server(
        [](const std::string&) { return net::PreviewResponse{200, "text/html", "page"}; }, {},
        limits);
    std::vector<int> slow;
    for (int i = 0; i < 20; ++i) {
        // The head lacks the blank line that ends it, so the server keeps waiting for more on each
        // of these twenty connections.
        slow.push_back(openWith(server.port(), "GET / HTTP/1.1\r\n"));
    }
    // A complete request must get through while the unfinished ones are pending. If each of those
    // held a worker, it would have to wait for them to run out.
    EXPECT_THAT(get(server.port(), "/"), StartsWith("HTTP/1.1 200"));
    for (const int fd : slow) {
        // Zeroed, with one byte fewer read than it holds, so the answer is always a terminated
        // string.
        char answer[64] = {};
        // A server that dropped the connection in silence would give 0, and one that never
        // answered -1; both fail here.
        EXPECT_GT(::recv(fd, answer, sizeof answer - 1, 0), 0);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 408"));
        ::close(fd);
    }
}

TEST_F(PublishServiceTest, StartingAnotherSiteStopsTheFirstAndStopClosesThePort)
{
    const std::uint16_t first = portOf(m_service.previewUrl(m_store, createSite("A"), std::nullopt));
    const std::uint16_t second = portOf(m_service.previewUrl(m_store, createSite("B"), std::nullopt));
    // The service runs one preview at a time: starting B has to close the port of A.
    EXPECT_EQ(get(first, "/"), "connect failed");
    EXPECT_THAT(get(second, "/"), HasSubstr("B"));
    // There is a log path as long as a preview runs, and none after the stop.
    ASSERT_TRUE(m_service.previewLogPath().has_value());
    m_service.previewStop();
    EXPECT_EQ(get(second, "/"), "connect failed");
    EXPECT_FALSE(m_service.previewLogPath().has_value());
}

TEST_F(PublishServiceTest, ExportWritesTheSiteAndNeverLeavesTheOrigin)
{
    // Counted on the other server's side while the test thread reads it, hence atomic.
    std::atomic<int> foreignRequests{0};
    // The other server has the same host address and differs only in its port, so a crawl that
    // compared hosts without ports would follow the link. Its page links on, which would lead such
    // a crawl further.
    net::PreviewServer foreign([&](const std::string&) {
        ++foreignRequests;
        return net::PreviewResponse{200, "text/html", "<a href=\"/more\">x</a>"};
    });
    (void)createNote("Links", "[away](http://127.0.0.1:" + std::to_string(foreign.port()) +
                                  "/secret) [web](https://example.com/)");
    (void)createNote("Other", "# Other");
    const std::int32_t site = createSite("Export Site", R"({"inject_css": "p{}"})");

    const auto events = exportSite(site);
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events.front().kind, ExportEvent::Kind::Started);
    EXPECT_THAT(events.front().sessionTag, ::testing::MatchesRegex("[0-9]{8}-[0-9]{6}"));
    const ExportEvent& done = events.back();
    ASSERT_EQ(done.kind, ExportEvent::Kind::Done) << done.message;
    // Started comes first and Done last; everything between them must be progress.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, ExportEvent::Kind::Progress);
    }

    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(done.output)) {
        if (entry.is_regular_file()) {
            files.insert(std::filesystem::relative(entry.path(), done.output).generic_string());
        }
    }
    // The count covers all files written, style sheets as well as pages.
    EXPECT_EQ(done.pages, files.size());
    EXPECT_TRUE(files.contains("index.html"));
    EXPECT_TRUE(files.contains("links.html"));
    EXPECT_TRUE(files.contains("assets/paper.css"));
    // The link to the other server stays in the page, but it was never fetched.
    EXPECT_EQ(foreignRequests.load(), 0);
    EXPECT_TRUE(m_service.distHasArtifacts(m_root.path(), site));

    const auto zip = m_service.distZipBytes(m_root.path(), site);
    const std::string zipText(zip.begin(), zip.end());
    // "PK" opens a zip file. Entry names are stored uncompressed, so they can be searched for in
    // the raw bytes.
    EXPECT_THAT(zipText, StartsWith("PK"));
    EXPECT_THAT(zipText, HasSubstr("index.html"));

    std::ifstream log(done.logPath);
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
        // A log line starts with a time and a level, separated by blanks; the rest is free text
        // and is not checked.
        std::istringstream words(line);
        std::string time;
        std::string level;
        words >> time >> level;
        EXPECT_THAT(level, ::testing::AnyOf("DEBUG", "INFO", "WARN", "ERROR")) << line;
    }
    EXPECT_GT(lines, 2);
}

// Every page links back to "index.html", the crawl starts at "/": one page, fetched and counted
// once, and the last counts the listener gets agree with the pages written and logged.
TEST_F(PublishServiceTest, ExportCountsAgreeWithThePagesItWrote)
{
    (void)createNote("First", "# First\n\n[second](second.html)");
    (void)createNote("Second", "# Second");
    const std::int32_t site = createSite("Counted");

    const auto events = exportSite(site);
    // Needs at least Started, one Progress and Done, so that the event before the last is a
    // progress report.
    ASSERT_GE(events.size(), 3U);
    const ExportEvent& done = events.back();
    ASSERT_EQ(done.kind, ExportEvent::Kind::Done) << done.message;
    const ExportEvent& last = events[events.size() - 2];
    ASSERT_EQ(last.kind, ExportEvent::Kind::Progress);

    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(done.output)) {
        if (entry.is_regular_file()) {
            files.insert(std::filesystem::relative(entry.path(), done.output).generic_string());
        }
    }
    // An exact set: a missing file or an extra one fails, and so would a second copy of the start
    // page under another name.
    EXPECT_EQ(files, (std::set<std::string>{"index.html", "first.html", "second.html",
                                            "assets/paper.css"}));
    EXPECT_EQ(done.pages, files.size());
    EXPECT_EQ(done.failedCount, 0U);
    EXPECT_EQ(last.downloaded, done.pages);
    // The last report must show a finished crawl: nothing waiting, nothing failed, and as many
    // addresses discovered as files written.
    EXPECT_EQ(last.pending, 0U);
    EXPECT_EQ(last.failedCount, 0U);
    EXPECT_EQ(last.discovered, done.pages);

    std::ifstream log(done.logPath);
    std::size_t fetched = 0;
    for (std::string line; std::getline(log, line);) {
        // Each fetch leaves one line with " GET /". Four files must give four such lines; fetching
        // the start page both as "/" and as "/index.html" would give five.
        fetched += line.find(" GET /") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(fetched, done.pages);
}

// The core keeps its files owner-only; the archive the user saves is for a web server to serve,
// so its entries carry ordinary modes, folders included.
TEST_F(PublishServiceTest, SiteArchiveEntriesCarryOrdinaryModes)
{
    (void)createNote("Top", "# Top");
    const std::int32_t site = createSite("Modes");
    // The mask applies to the whole process, so it is restored by a destructor, which also runs
    // when an ASSERT leaves the test early.
    struct PrivateMask {
        mode_t user = ::umask(077);
        ~PrivateMask() { ::umask(user); }
    };
    std::vector<std::uint8_t> bytes;
    {
        // Under this mask a file created with 0644 ends up as 0600 on disk. An archive that copied
        // the modes from disk would carry those, so both the export and the zip are made inside
        // this block.
        const PrivateMask asTheCoreRuns;
        ASSERT_EQ(exportSite(site).back().kind, ExportEvent::Kind::Done);
        bytes = m_service.distZipBytes(m_root.path(), site);
    }

    zip_error_t error;
    zip_error_init(&error);
    // The 0 keeps the bytes with the vector, which must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    ASSERT_NE(source, nullptr);
    // Once opened, the archive owns the source, so there is no separate release for it.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    std::map<std::string, unsigned> modes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        ASSERT_EQ(zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0,
                                                   &system, &attributes),
                  0);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX);
        // For Unix entries the mode stands in the upper 16 bits, file type included: S_IFREG |
        // 0644 for a file, S_IFDIR | 0755 for a folder.
        modes[zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)] = attributes >> 16;
    }
    // Closes an archive that was only read, with nothing to write back.
    zip_discard(archive);
    EXPECT_EQ(modes, (std::map<std::string, unsigned>{{"assets/", S_IFDIR | 0755},
                                                      {"assets/paper.css", S_IFREG | 0644},
                                                      {"index.html", S_IFREG | 0644},
                                                      {"top.html", S_IFREG | 0644}}));
}

// The source offsets are for the note preview's scroll sync only; site pages come without them,
// both served by the preview and exported.
TEST_F(PublishServiceTest, SitePagesCarryNoSourceOffsets)
{
    // Holds one of each kind of element looked for below: headings, bullet and numbered lists, a
    // code block, a table, a quote and a picture.
    const std::string content = "# Title\n\n## Part\n\n- one\n- [x] two\n\n1. first\n\n"
                                "```cpp\nint x;\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                                "> quote\n\n![pic](vesko://assets/pic.png)\n";
    // Makes sure that the renderer does add offsets to this very content by default; otherwise
    // their absence from the site would prove nothing.
    ASSERT_THAT(markdown::MarkdownHtmlRenderer::render(markdown::toUtf16(content)),
                HasSubstr("data-u16-start"));
    (void)createNote("Parts", content);
    const std::int32_t site = createSite("Clean Site");

    const std::string served = get(portOf(m_service.previewUrl(m_store, site, std::nullopt)),
                                   "/parts.html");
    // The elements have to be there, so that an empty or failed page cannot pass for one without
    // offsets.
    for (const char* element : {"<h1", "<h2", "<li", "<ol", "<pre", "<table", "<td", "<img"}) {
        EXPECT_THAT(served, HasSubstr(element));
    }
    // Searching for the common beginning of the attribute names catches the start offset and any
    // other attribute that shares it.
    EXPECT_THAT(served, Not(HasSubstr("data-u16")));

    const auto events = exportSite(site);
    ASSERT_EQ(events.back().kind, ExportEvent::Kind::Done) << events.back().message;
    int pages = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(events.back().output)) {
        if (entry.path().extension() == ".html") {
            std::ifstream file(entry.path());
            const std::string html((std::istreambuf_iterator<char>(file)), {});
            EXPECT_THAT(html, Not(HasSubstr("data-u16"))) << entry.path();
            ++pages;
        }
    }
    EXPECT_EQ(pages, 2); // the note and the index
}

// Link scanning walks the pages forward: a megabyte-long picture address or a long link
// once overflowed the export's stack.
TEST_F(PublishServiceTest, ExportFinishesWithHugeAddressesInTheNotes)
{
    (void)createNote("Picture", "![pasted](data:image/png;base64," + std::string(1024 * 1024, 'A') +
                                    ")\n\n<img src=\"data:image/png;base64," +
                                    std::string(200 * 1024, 'B') + "\">");
    (void)createNote("Long link", "[far](/" + std::string(100 * 1024, 'a') + ") [near](other.html)");
    (void)createNote("Other", "# Other");
    const std::int32_t site = createSite("Huge Site");
    const auto events = exportSite(site);
    // back() on an empty vector is undefined, so the test has to stop here if no event came.
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back().kind, ExportEvent::Kind::Done) << events.back().message;
    // Both the page with the megabyte address and the one linked after the long link must be
    // written, so the scan got past the huge parts rather than giving up on them.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(events.back().output) / "picture.html"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(events.back().output) / "other.html"));
}

// Which addresses the crawl takes from pages and style sheets, hostile shapes included.
TEST(SiteCrawlerTest, FindsLinksInPagesAndStyleSheetsInOneForwardPass)
{
    // 200,000 characters of addresses that open and never close. Searching to the end again from
    // each opening would take quadratic time.
    std::string unclosed;
    for (int i = 0; i < 50000; ++i) {
        unclosed += "url(";
    }
    // Keyed by path without the leading slash; "" is the start page. It mixes addresses to take
    // (capitals, blanks around the equals sign, single quotes, data-src) with ones to leave: no
    // quotes, an angle bracket inside, empty, and data addresses. The quote before the 200,000
    // letters never closes, yet z.html after it must be found. In a.html, f.html follows 30,000
    // stray quotes, and the style sheet tries url() and @import with and without blanks and
    // quotes.
    const std::map<std::string, net::PreviewResponse> site = {
        {"", {200, "text/html",
              "<a HREF = 'a.html'>a</a><img src=\"b.png\"><x data-src=\"c.png\">"
              "<a href=\"bad<d.html\">d</a><a href=e.html>e</a><a href=\"\">"
              "<link href=\"s.css\"><img src=\"data:image/png;base64," + std::string(1 << 20, 'A') +
                  "\">" + std::string(20000, ' ') + "src='" + std::string(200000, 's') +
                  "<a href=\"z.html\">"}},
        {"a.html", {200, "text/html", "href=\"" + std::string(30000, '"') + "src=\"f.html\""}},
        {"s.css", {200, "text/css",
                   "a{background:url( g.png )} b{background:URL(\"h.png\")} "
                   "@import 'i.css'; @import\"j.css\"; c{background:url(data:x;" +
                       std::string(1 << 20, 'A') + ")} d{background:url('k.png')}" + unclosed + "url(\"" +
                       std::string(100000, 'u')}},
    };
    // The handler runs on the server's side while the test thread reads the set at the end.
    std::mutex mutex;
    std::set<std::string> asked;
    net::PreviewServer server([&](const std::string& path) -> std::optional<net::PreviewResponse> {
        const std::lock_guard lock(mutex);
        // Noted before the lookup, so an address that should have been left alone shows up in the
        // set too, whether or not the site knows it.
        asked.insert(path);
        const auto found = site.find(path);
        if (found == site.end()) {
            // Unknown paths answer as pictures, so b.png and the like need no entry, and there are
            // no links in them to follow.
            return net::PreviewResponse{200, "image/png", "png"};
        }
        return found->second;
    });
    TempFolder out;
    net::SiteCrawler crawler(server.port(), out.path(), net::SiteCrawler::Limits{});
    const auto outcome = crawler.run({}, {}, [](const char*, const std::string&) {});
    EXPECT_FALSE(outcome.cancelled);
    const std::lock_guard lock(mutex);
    // Compared as a whole: a missed address and a wrongly taken one, such as e.html or the data
    // addresses, both fail.
    EXPECT_EQ(asked, (std::set<std::string>{"", "a.html", "b.png", "c.png", "s.css", "z.html",
                                           "f.html", "g.png", "h.png", "i.css", "j.css", "k.png"}));
}

TEST_F(PublishServiceTest, CancelledExportKeepsTheEarlierOutput)
{
    (void)createNote("Kept", "kept text");
    const std::int32_t site = createSite("S");
    // A finished export comes first, so there is earlier output for the cancelled one to endanger.
    ASSERT_EQ(exportSite(site).back().kind, ExportEvent::Kind::Done);
    const auto index = PublishService::distFolder(m_root.path(), site) / "kept.html";
    ASSERT_TRUE(std::filesystem::exists(index));
    (void)createNote("New", "new text");

    // Cancels from inside the listener, while exportSite is still running on this thread, so
    // exportCancel must not wait for the export to end.
    const auto events = exportSite(site, [&](const ExportEvent& event) {
        if (event.kind == ExportEvent::Kind::Started) {
            m_service.exportCancel(site);
        }
    });
    ASSERT_EQ(events.back().kind, ExportEvent::Kind::Failed);
    EXPECT_EQ(events.back().message, "Export cancelled");
    EXPECT_TRUE(std::filesystem::exists(index));
    // The new note's page must not appear among the old ones: the output is the earlier export's,
    // with nothing from the cancelled one mixed in.
    EXPECT_FALSE(std::filesystem::exists(index.parent_path() / "new.html"));
    EXPECT_TRUE(m_service.distHasArtifacts(m_root.path(), site));

    // A listener that goes away cancels too.
    std::vector<ExportEvent> closed;
    m_service.exportSite(m_store, site, "", true, [&](const ExportEvent& event) {
        closed.push_back(event);
        // Refusing the first event ends the export. A listener that has gone away is not called
        // again, not even to hear of the failure, hence one event.
        return false;
    });
    EXPECT_EQ(closed.size(), 1U);
    EXPECT_TRUE(std::filesystem::exists(index));
}

TEST_F(PublishServiceTest, ExportRefusesAnotherOutputFolderAndUnknownSites)
{
    const std::int32_t site = createSite("S");
    const auto noEvents = [](const ExportEvent&) { return true; };
    // A bad output folder is an exception to the caller, not a Failed event; the other exports
    // here pass an empty string and write to the site's own folder.
    EXPECT_THROW(m_service.exportSite(m_store, site, "/tmp/elsewhere", true, noEvents),
                 std::runtime_error);
    try {
        // No site has this id in a fresh store with one site; the error has to name it.
        m_service.exportSite(m_store, 99, "", true, noEvents);
        ADD_FAILURE() << "exported an unknown site";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "publish site not found: 99");
    }
}

TEST_F(PublishServiceTest, DeletingASiteStopsItsPreviewAndRemovesItsOutput)
{
    (void)createNote("Page", "text");
    const std::int32_t site = createSite("S");
    ASSERT_EQ(exportSite(site).back().kind, ExportEvent::Kind::Done);
    const std::uint16_t port = portOf(m_service.previewUrl(m_store, site, std::nullopt));
    // The record goes first. siteDeleted gets just the root and the id, so it has to clean up
    // without looking the site up.
    m_store->publishSiteDelete(site);
    m_service.siteDeleted(m_root.path(), site);
    EXPECT_EQ(get(port, "/"), "connect failed");
    // The site's whole folder under "publish" goes, not just the exported pages in it.
    EXPECT_FALSE(std::filesystem::exists(m_root.path() / "publish" / std::to_string(site)));
    EXPECT_FALSE(m_service.distHasArtifacts(m_root.path(), site));
}

} // namespace
} // namespace vesko::publish::test

/*
 * Pins down the small rules of the analytics code that need no running service: cleaning of error
 * texts, mapping of routes and open reasons, formatting of trace data, naming of exceptions, the
 * user id and the throttle. Most checks are tables of input and expected output run through a
 * static function. The last two tests use an in-memory preferences store, and the throttle test
 * also a fake clock, so stored state and elapsed time are under the test's control.
 */
#include "analytics/analytics_route_mapper.h"
#include "analytics/analytics_service.h"
#include "analytics/analytics_throttle.h"
#include "analytics/analytics_user_id_store.h"
#include "analytics/reporting_analytics_service.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace mirt::analytics;
using mirt::platform::FakeClock;
using mirt::platform::InMemoryPreferencesStore;
using namespace std::chrono_literals;

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(AnalyticsSanitizerTest, MasksFoldersAndNoteIdsTrimsAndCuts)
{
    const QString eighty(80, QLatin1Char('a'));
    // The first row combines the rules: outer blanks go, the path shrinks to "a.md" with its colon
    // kept, and the id is masked up to the next blank. The label comes out as "noteId=" whatever
    // its case or separator, and blanks between the sign and the value are swallowed.
    const TextCase cases[] = {
        {"  open /Users/ann/notes/a.md: denied noteId=abc-123 x  ",
         "open a.md: denied noteId=<redacted> x"},
        {"NOTEID: 42 failed", "noteId=<redacted> failed"},
        {"noteid=  z", "noteId=<redacted>"},
        {"/home/ann/n.md: x", "n.md: x"},
        {"   ", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(AnalyticsService::sanitizeErrorMessage(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.expected))
            << c.input;
    }
    // Eighty characters are the longest text left whole. The 81st is replaced by an ellipsis, so
    // the cut result holds 81 characters.
    EXPECT_EQ(AnalyticsService::sanitizeErrorMessage(eighty), eighty);
    EXPECT_EQ(AnalyticsService::sanitizeErrorMessage(eighty + QLatin1Char('b')),
              eighty + QStringLiteral("…"));
}

TEST(AnalyticsSanitizerTest, ReducesEveryAbsolutePathToItsFileName)
{
    // Covers Unix, home-relative, Windows, network share and file URL forms, with quotes, brackets
    // or punctuation next to the path. A bare home folder becomes "<path>", since its last segment
    // is the user's name. Web addresses and relative paths must pass through unchanged, so a slash
    // alone is not enough to count as a path.
    const TextCase cases[] = {
        {"/srv/ann/notes/a.md: denied", "a.md: denied"},
        {"cannot open /mnt/data/Ann's/x.png", "cannot open x.png"},
        {"read(/tmp/q.json) failed.", "read(q.json) failed."},
        {"open '/srv/ann/r.md' failed", "open 'r.md' failed"},
        {"save to ~/Documents/MirtNote/cache/b.pdf", "save to b.pdf"},
        {"C:\\Users\\ann\\MirtNote\\c.md not found", "c.md not found"},
        {"D:/work/notes/d.md", "d.md"},
        {"\\\\server\\share\\ann\\e.md gone", "e.md gone"},
        {"file:///home/ann/f%20g.md", "f%20g.md"},
        {"at file:///C:/Users/ann/h.md, line 3", "at h.md, line 3"},
        {"home is /home/ann", "home is <path>"},
        {"home is C:\\Users\\Ann\\", "home is <path>"},
        {"path=/var/lib/x", "path=x"},
        {"https://fonts.test/fonts/fonts-index.json timed out",
         "https://fonts.test/fonts/fonts-index.json timed out"},
        {"and/or 3/4 a/b ../rel/x.md", "and/or 3/4 a/b ../rel/x.md"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(AnalyticsService::stripPaths(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.expected))
            << c.input;
    }
}

TEST(AnalyticsRouteMapperTest, ReportsOnePathPerKindOfPage)
{
    // A null expectation means the page is not reported at all. Queries, outer blanks, a trailing
    // slash and note ids drop out, so "/note/abc-1?from=list" gives "/note", while "/note/new"
    // keeps a path of its own and "/note" without an id gives nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"},
        {"  /home ", "/"},
        {"/", "/"},
        {"/note/abc-1?from=list", "/note"},
        {"/note/new", "/note/new"},
        {"/note", nullptr},
        {"/settings/", "/settings"},
        {"/settings/font", "/settings/font"},
        {"/settings/deploy?x=1", "/settings/deploy"},
        {"/settings/about", nullptr},
        {"/publish-preview/7", "/publish-preview"},
        {"/webBrowser?url=https://a", "/webBrowser"},
        {"/pdf-export", "/pdf-export"},
        {"/elsewhere", nullptr},
    };
    for (const auto& [path, expected] : cases) {
        const auto mapped = AnalyticsRouteMapper::mapUriPath(QString::fromUtf8(path));
        if (expected == nullptr) {
            EXPECT_FALSE(mapped.has_value()) << path;
        } else {
            // The fallback text turns a missing mapping into a readable mismatch rather than an
            // exception from reading an empty optional.
            EXPECT_EQ(mapped.value_or(QStringLiteral("<none>")), QString::fromUtf8(expected))
                << path;
        }
    }
}

TEST(AnalyticsOpenReasonTest, MapsKnownSourcesAndListsTheRest)
{
    // An unknown source is not an error: "anything" ends up as "list", the same as "open_note".
    const TextCase cases[] = {
        {"new_note", "new"},       {"app_restore", "app_restore"},   {"share", "share"},
        {"share_intent", "share"}, {"quick_action", "quick_action"}, {"open_note", "list"},
        {"anything", "list"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(AnalyticsService::mapOpenReasonSource(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(AnalyticsTraceTest, FormatsDataInMapOrder)
{
    EXPECT_TRUE(ReportingAnalyticsService::formatData({}).isEmpty());
    // QVariantMap sorts by key, so "n" precedes "source" although it is inserted second. The
    // result starts with a blank so that it can be appended to a message; an empty map adds
    // nothing.
    EXPECT_EQ(ReportingAnalyticsService::formatData(
                  {{QStringLiteral("source"), QStringLiteral("list")}, {QStringLiteral("n"), 2}}),
              QStringLiteral(" data={n=2, source=list}"));
}

TEST(AnalyticsErrorKindTest, NamesTheThrownType)
{
    EXPECT_EQ(AnalyticsService::errorKind(std::make_exception_ptr(std::invalid_argument("x"))),
              QStringLiteral("std::invalid_argument"));
    // Thrown values need not derive from std::exception; an int is named too, and a null pointer
    // gives an empty kind.
    EXPECT_EQ(AnalyticsService::errorKind(std::make_exception_ptr(42)), QStringLiteral("int"));
    EXPECT_TRUE(AnalyticsService::errorKind(nullptr).isEmpty());
}

TEST(AnalyticsUserIdTest, KeepsATrimmedIdAndReplacesABlankOne)
{
    InMemoryPreferencesStore preferences;
    preferences.setString(AnalyticsUserIdStore::kPreferenceKey, QStringLiteral(" id-1 "));
    EXPECT_EQ(AnalyticsUserIdStore::loadOrCreate(preferences), QStringLiteral("id-1"));
    // The trimmed id is only returned; the stored text keeps its blanks, so loading does not
    // rewrite a usable id.
    EXPECT_EQ(preferences.getString(AnalyticsUserIdStore::kPreferenceKey),
              QStringLiteral(" id-1 "));

    // Version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    preferences.setString(AnalyticsUserIdStore::kPreferenceKey, QStringLiteral("   "));
    const QString created = AnalyticsUserIdStore::loadOrCreate(preferences);
    EXPECT_TRUE(v4.match(created).hasMatch()) << created.toStdString();
    EXPECT_EQ(preferences.getString(AnalyticsUserIdStore::kPreferenceKey), created);
    // A second load must return the stored id, otherwise one installation would be counted as
    // several users.
    EXPECT_EQ(AnalyticsUserIdStore::loadOrCreate(preferences), created);
    EXPECT_NE(AnalyticsUserIdStore::newId(), created);
}

TEST(AnalyticsThrottleTest, OnceAnHourAlsoAcrossARestart)
{
    const QString name = QString::fromLatin1(AnalyticsService::kHighlightFailureEvent);
    EXPECT_EQ(AnalyticsThrottle::preferenceKey(name),
              QStringLiteral("analytics_last_md_highlight_fail_at"));
    InMemoryPreferencesStore preferences;
    FakeClock clock(1'000'000'000);
    {
        AnalyticsThrottle throttle(preferences, clock);
        // Asking does not start the waiting time; only markSent() does, so an event that was never
        // delivered does not block the next one.
        EXPECT_TRUE(throttle.maySend(name));
        throttle.markSent(name);
        EXPECT_FALSE(throttle.maySend(name));
    }
    // The stored value is the clock's time in milliseconds at the moment of marking.
    EXPECT_EQ(preferences.getInt(QStringLiteral("analytics_last_md_highlight_fail_at")),
              1'000'000'000);
    // A new process knows only the preference.
    AnalyticsThrottle restarted(preferences, clock);
    clock.advance(59min);
    EXPECT_FALSE(restarted.maySend(name));
    clock.advance(1min);
    // The limit is inclusive: 59 + 1 minutes make exactly 3,600,000 ms since the mark, and that is
    // enough.
    EXPECT_TRUE(restarted.maySend(name));
    // Another event name is not held back.
    EXPECT_TRUE(restarted.maySend(QStringLiteral("other_fail")));
}

} // namespace

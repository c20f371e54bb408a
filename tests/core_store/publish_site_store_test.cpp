// Publish sites in the notes database: ids, round trips, refusals and the notes a site reads.

#include "store/sqlite_connection.h"
#include "store/store_error.h"
#include "store/store_schema.h"
#include "store_fixture.h"

#include <gmock/gmock.h>

namespace vesko::store::test {
namespace {

using ::testing::HasSubstr;

// The blanks around the theme are deliberate: the round trip expects them trimmed. The empty space
// id stands for the inbox.
PublishSiteIn sitePayload(std::string title, std::optional<std::string> root)
{
    PublishSiteIn in;
    in.title = std::move(title);
    in.spaceId = "";
    in.theme = " tarbek/paper ";
    in.contentTagRoot = std::move(root);
    in.configJson = R"({"config": {"title": "站点"}})";
    return in;
}

class PublishSiteStoreTest : public StoreTest {};

TEST_F(PublishSiteStoreTest, RoundTripKeepsChineseTitleAndRootTagAsGiven)
{
    struct Case {
        std::optional<std::string> root;
    };
    // No root, an empty root and a named root are three different values. An empty one must not
    // come back as none.
    for (const Case& c : {Case{std::nullopt}, Case{std::string()}, Case{std::string("项目/网站")}}) {
        const PublishSite created = store().publishSiteCreate(sitePayload("  我的站点 ", c.root));
        EXPECT_EQ(created.title, "我的站点");
        EXPECT_EQ(created.theme, "tarbek/paper");
        EXPECT_EQ(created.contentTagRoot, c.root);
        EXPECT_EQ(store().publishSiteGet(created.id), created);
    }
    EXPECT_EQ(store().publishSiteList().size(), 3U);
}

// Deletes the newest site and reopens before creating another. An id taken as the highest one left
// plus one would be 2 again, so the store has to remember the ids it gave out.
TEST_F(PublishSiteStoreTest, IdsStartAtOneAndAreNeverReused)
{
    const auto first = store().publishSiteCreate(sitePayload("a", std::nullopt));
    const auto second = store().publishSiteCreate(sitePayload("b", std::nullopt));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(second.id, 2);
    store().publishSiteDelete(second.id);
    reopen();
    EXPECT_EQ(store().publishSiteCreate(sitePayload("c", std::nullopt)).id, 3);
}

TEST_F(PublishSiteStoreTest, UnknownIdAndBadConfigAreRefused)
{
    const auto site = store().publishSiteCreate(sitePayload("a", std::nullopt));
    // Turns the outcome into text, so a call that wrongly succeeds shows up as "no error" in the
    // comparison.
    const auto message = [](const auto& fn) {
        try {
            fn();
        } catch (const StoreError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { (void)store().publishSiteGet(42); }), "publish site not found: 42");
    EXPECT_EQ(message([&] { store().publishSiteDelete(42); }), "publish site not found: 42");
    // Three are valid JSON but not objects, and "{" is cut short; all get the same message.
    for (const char* config : {"[]", "\"x\"", "{", "3"}) {
        PublishSiteIn in = sitePayload("a", std::nullopt);
        in.configJson = config;
        EXPECT_THAT(message([&] { (void)store().publishSiteUpdate(site.id, in); }),
                    HasSubstr("JSON object"))
            << config;
    }
    // After four refused updates the site must equal the one first created, field for field.
    EXPECT_EQ(store().publishSiteGet(site.id), site);
}

TEST_F(PublishSiteStoreTest, SiteNotesAreTheLiveNotesOfItsSpace)
{
    const std::string space = store().spaceCreate("Blog");
    NoteCreateIn inSpace;
    inSpace.title = "post";
    inSpace.content = "# post";
    inSpace.spaceId = space;
    inSpace.tags = {"web/a"};
    const auto kept = store().noteCreate(inSpace);
    // A second note with the same fields, so the trash is the one thing that sets it apart from
    // the kept note.
    const auto trashed = store().noteCreate(inSpace);
    store().noteDelete({trashed.noteId});
    NoteCreateIn inInbox;
    inInbox.title = "inbox";
    (void)store().noteCreate(inInbox);

    const auto notes = store().publishNotes(space);
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].id, kept.noteId);
    EXPECT_EQ(notes[0].content, "# post");
    EXPECT_EQ(store().publishNotes("").size(), 1U);
    // Reading a single note follows the same rule as the list: it must be live and in the space
    // asked for. Otherwise the result is empty, not an error.
    EXPECT_TRUE(store().publishNote(space, kept.noteId).has_value());
    EXPECT_FALSE(store().publishNote(space, trashed.noteId).has_value());
    EXPECT_FALSE(store().publishNote("", kept.noteId).has_value());
}

TEST(PublishSiteMigrationTest, AFileOfTheEarlierVersionGainsThePublishSites)
{
    TempRoot root;
    const auto file = NotesStore::databaseFile(root.path());
    // SQLite creates a missing database file but not the folders above it.
    std::filesystem::create_directories(file.parent_path());
    {
        // The block closes this connection before the store opens the file.
        SqliteConnection old(file, SqliteConnection::Access::ReadWrite, false);
        StoreSchema::migrate(old, 4);
    }
    // Opening the store has to bring the version 4 file up to date, because the calls below need
    // the tables for sites.
    NotesStore store(root.path());
    EXPECT_TRUE(store.publishSiteList().empty());
    EXPECT_EQ(store.publishSiteCreate(sitePayload("a", std::nullopt)).id, 1);
}

} // namespace
} // namespace vesko::store::test

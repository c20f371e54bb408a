/*
 * Checks that a damaged-database report survives being turned into a message and parsed back, and
 * that similar texts are not taken for one.
 */
#include "vesko/wire/damaged_database.h"

#include <gtest/gtest.h>

namespace vesko::wire {
namespace {

TEST(DamagedDatabase, MessageReadsBackToTheSameFileAndReason)
{
    const DamagedDatabase cases[] = {
        {QStringLiteral("/home/a/MirtNote/data/notes.db"),
         QStringLiteral("database disk image is malformed")},
        // A path may hold the separator itself, and any script.
        {QStringLiteral("/tmp/odd): name/笔记/notes.db"), QStringLiteral("file is not a database")},
    };
    for (const DamagedDatabase& damaged : cases) {
        EXPECT_EQ(DamagedDatabase::parse(damaged.message()), damaged) << damaged.message().toStdString();
    }
}

TEST(DamagedDatabase, OtherMessagesAreNotTakenForIt)
{
    // The third text has the opening words but nothing after the colon, and the fourth stops
    // before the bracket, so a matching beginning alone must not satisfy parse().
    for (const char* message :
         {"database error: database disk image is malformed", "the disk is full; the change was "
                                                              "not saved",
          "the notes database is damaged (no file given): ", "the notes database is damaged"}) {
        EXPECT_FALSE(DamagedDatabase::parse(QString::fromUtf8(message)).has_value()) << message;
    }
}

} // namespace
} // namespace vesko::wire

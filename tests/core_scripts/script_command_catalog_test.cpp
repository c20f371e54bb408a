// Reading command files: languages and their fallback, order, defaults and the errors that
// name the place in the file.

#include "scripts/script_command_catalog.h"

#include "../yaml_alias_bomb.h"

#include <gtest/gtest.h>
#include <stdexcept>

using vesko::scripts::ScriptCommandCatalog;

namespace {

// The first command has three titles but a description in zh only, and the second has neither, so
// one text serves both the language choice and the defaults.
const QByteArray kTwo = "commands:\n"
                        "  - id: one\n"
                        "    title: {en: One, zh-CN: 一, zh: 壹}\n"
                        "    description: {zh: 说明}\n"
                        "    script: return 1;\n"
                        "  - id: two\n"
                        "    script: return 2;\n";

struct LanguageRow {
    const char* tag;
    const char* title;
};

class CatalogLanguages : public ::testing::TestWithParam<LanguageRow> {};

TEST_P(CatalogLanguages, PicksTheTitle)
{
    const auto commands = ScriptCommandCatalog::parse(kTwo, "f.yaml", GetParam().tag);
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0].title.toStdString(), GetParam().title);
    // A missing title is the id; a missing description is none.
    EXPECT_EQ(commands[1].title, QStringLiteral("two"));
    EXPECT_EQ(commands[1].description, std::nullopt);
    // The only description is found from any tag.
    EXPECT_EQ(commands[0].description, std::optional<QString>(QStringLiteral("说明")));
}

// A tag without an exact title falls back to its base language: en-US takes en, and zh-TW takes zh
// rather than zh-CN. The fr row matches nothing and expects the zh-CN title, although en is listed
// first in the file.
INSTANTIATE_TEST_SUITE_P(Rows, CatalogLanguages,
                         ::testing::Values(LanguageRow{"en", "One"}, LanguageRow{"en-US", "One"},
                                           LanguageRow{"zh-CN", "一"}, LanguageRow{"zh", "壹"},
                                           LanguageRow{"zh-TW", "壹"}, LanguageRow{"fr", "一"}));

struct MalformedRow {
    const char* yaml;
    const char* place;
};

class CatalogMalformed : public ::testing::TestWithParam<MalformedRow> {};

TEST_P(CatalogMalformed, NamesFileLineAndColumn)
{
    try {
        (void)ScriptCommandCatalog::parse(GetParam().yaml, "user/user_commands.yaml", "en");
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& error) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. A row may therefore stop after the file name or the column and leave the rest of
        // the wording free.
        EXPECT_EQ(std::string(error.what()).rfind(GetParam().place, 0), 0u) << error.what();
    }
}

// Lines and columns count from one. In `commands: 3` the value is the eleventh character, hence
// 1:11. In an item, two spaces, the dash and a space put the first key at column 5, so a missing
// id and a missing script both point to 2:5, the start of the item.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogMalformed,
    ::testing::Values(
        MalformedRow{"commands:\n  - id: a\n    title: [x\n", "user/user_commands.yaml:"},
        MalformedRow{"commands: 3\n", "user/user_commands.yaml:1:11:"},
        MalformedRow{"commands:\n  - title: x\n    script: s\n", "user/user_commands.yaml:2:5:"},
        MalformedRow{"commands:\n  - id: a\n", "user/user_commands.yaml:2:5:"},
        MalformedRow{kYamlAliasBomb,
                     "user/user_commands.yaml: its aliases expand more than 1000 times"}));

TEST(ScriptCommandCatalog, EmptyFilesListNothing)
{
    EXPECT_TRUE(ScriptCommandCatalog::parse("", "f", "en").isEmpty());
    EXPECT_TRUE(ScriptCommandCatalog::parse("version: 1\n", "f", "en").isEmpty());
    // A root that does not exist gives an empty list instead of an exception.
    EXPECT_TRUE(ScriptCommandCatalog::list(QStringLiteral("/nonexistent-root"), "en").isEmpty());
}

} // namespace

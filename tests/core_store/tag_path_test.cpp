/*
 * Pins the text forms of a tag path: normalizing ends a non-empty path in one slash, display drops
 * that slash, and tags entered on a note are trimmed, deduplicated or refused with a StoreError.
 */
#include "store/store_error.h"
#include "store/tag_path.h"

#include <gtest/gtest.h>

namespace vesko::store {
namespace {

TEST(TagPath, NormalAndDisplayForms)
{
    EXPECT_EQ(TagPath::normalize(""), "");
    EXPECT_EQ(TagPath::normalize("a"), "a/");
    EXPECT_EQ(TagPath::normalize("a/"), "a/");
    EXPECT_EQ(TagPath::display("a/b/"), "a/b");
    EXPECT_EQ(TagPath::name("a/b/"), "b");
    EXPECT_EQ(TagPath::selfAndAncestors("a/b/c/"),
              (std::vector<std::string>{"a/", "a/b/", "a/b/c/"}));
}

TEST(TagPath, CleanNoteTagsTrimsAndDropsDuplicates)
{
    // The first two entries both reduce to work/project, so one is kept, in input order. "Work"
    // stays because case counts.
    EXPECT_EQ(TagPath::cleanNoteTags({" work/project ", "work/project/", "工作/项目", "Work"}),
              (std::vector<std::string>{"work/project", "工作/项目", "Work"}));
}

class BadTag : public ::testing::TestWithParam<std::string> {};

TEST_P(BadTag, IsRefused)
{
    EXPECT_THROW((void)TagPath::cleanNoteTags({GetParam()}), StoreError);
}

// One trailing slash is accepted, but "a//" still holds an empty segment.
INSTANTIATE_TEST_SUITE_P(Table, BadTag,
                         ::testing::Values("", "   ", "/a", "a//b", "a//", "/", "a\nb",
                                           "a\u0085b", "a\u2028b", "a\u2029b", "a\u200Bb",
                                           "a\u00ADb"));

} // namespace
} // namespace vesko::store

// Link destinations answered for many positions of one text (after the first scans, from one
// pass over it) must be the answers of a scan from each position: parentheses up to the depth
// limit and past it, escapes, white space, "<...>" and the end of the text.

#include "markdown/syntax_scanners.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace vesko::markdown;

namespace {

void expectSameAsScans(const std::u16string& text)
{
    scan::LinkDestinations destinations;
    destinations.reset(text);
    // Twice over: the second sweep is past the point where one pass answers them all.
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (std::uint32_t pos = 0; pos <= text.size(); ++pos) {
            ASSERT_EQ(destinations.at(pos), scan::linkDestination(text, pos))
                << "at " << pos << " in sweep " << sweep;
        }
    }
}

TEST(LinkDestinations, NestedParenthesesAroundTheDepthLimit)
{
    for (const std::size_t depth : {31, 32, 33, 40}) {
        std::u16string text;
        for (int k = 0; k < 12; ++k) {
            text += u"![](a" + std::u16string(depth, u'(') + u"b" + std::u16string(depth, u')') +
                    u") x";
        }
        expectSameAsScans(text);
    }
}

TEST(LinkDestinations, RandomTextsOfParenthesesEscapesAndBlanks)
{
    const std::u16string pieces[] = {u"(", u")", u"\\", u"\\(", u"\\)", u"\\\\", u" ", u"\n",
                                     u"\t", u"<", u">", u"a", u"](", u"\x01", u"\\a"};
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::u16string text;
        const std::size_t length = 300 + random() % 700;
        // Some texts mostly parentheses, so that the scans run long and deep.
        const std::size_t range = round % 2 == 0 ? std::size(pieces) : 3;
        while (text.size() < length) {
            text += pieces[random() % range];
        }
        expectSameAsScans(text);
    }
}

} // namespace

#pragma once

#include "editor_tools/find/find_replace_search_config.h"
#include "editor_tools/find/match_context.h"
#include "editor_tools/find/match_result.h"
#include "platform/ecma_regex.h"

#include <QList>
#include <QSet>
#include <QString>

namespace mirt::editor_tools {

// The text engine of find and replace: turns the find form into an ECMAScript expression
// (multi-line, no Unicode or dot-matches-all flag), finds every match as a range (its text and
// context are read from the note when shown) and builds the note's new text for a
// replacement. Stateless; reads and writes no editor.
class FindReplaceLogic final {
public:
    FindReplaceLogic() = delete;

    // Every match in text order; empty for an empty query or text. Throws
    // FindReplaceFormatError when the query is no valid expression.
    [[nodiscard]] static QList<MatchResult> performTextSearch(const QString& text,
                                                              const FindReplaceSearchConfig& config);
    [[nodiscard]] static QString buildRegexPattern(const FindReplaceSearchConfig& config);
    // The query with each of ".*+?^${}()|[]\" quoted; "-" and "/" stay as they are.
    [[nodiscard]] static QString escapeRegex(const QString& query);
    [[nodiscard]] static platform::EcmaRegex createRegex(const QString& pattern, bool ignoreCase);
    [[nodiscard]] static MatchContext extractMatchContext(const QString& text, int start, int end);
    // "\n", "\t", "\r" and "\\" applied; any other backslash stays with what follows it.
    [[nodiscard]] static QString unescapeReplaceText(const QString& replaceText);
    // "$$", "$&", "$0" and "$N" resolved against one match; an empty text comes back unchanged.
    [[nodiscard]] static QString resolveReplaceText(const QString& replaceText,
                                                    const MatchResult& match);
    // The text with the selected matches replaced, furthest first so earlier offsets hold.
    [[nodiscard]] static QString performTextReplace(const QString& text,
                                                    const QList<MatchResult>& matches,
                                                    const QSet<int>& selectedIndices,
                                                    const QString& replaceText, bool useRegex);
};

} // namespace mirt::editor_tools

#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vesko::store {

// The SQL function vesko_contains(text, needle): true when text holds needle, letters of every
// script compared by their Unicode case folding (the needle comes folded from foldNeedle). It
// scans at memory speed, looking only for the places where the needle's first character (in
// any of its cases) occurs, which matters when a search walks notes in list order.
//
// The index's tokenizer vesko_grams folds case the same way and keeps, per note, the grams of
// its text between white space: bigrams of Han characters, trigrams elsewhere. A gram of a
// term is a gram of every text holding the term, so the index only narrows and
// vesko_contains decides: every result stays exact.
class SearchFunctions final {
public:
    // vesko_contains and the tokenizer; every connection to the notes database needs both.
    static void install(sqlite3* db);
    // The FTS5 query ANDing every gram of the terms; empty when they have none (terms of one
    // or two characters that are not two Han characters).
    [[nodiscard]] static std::string indexQuery(const std::vector<std::string>& terms);
    [[nodiscard]] static std::string foldNeedle(std::string_view needle);
    [[nodiscard]] static bool contains(std::string_view text, std::string_view foldedNeedle);
};

} // namespace vesko::store

#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace vesko::store {

// The SQL function vesko_contains(text, needle): true when text holds needle, letters of every
// script compared by their Unicode case folding (the needle comes folded from foldNeedle). The
// trigram index folds case the same way, so a term finds the same notes whichever way the
// search goes. It scans at memory speed, looking only for the places where the needle's first
// character (in any of its cases) occurs, which matters when a search walks notes in list order.
class SearchFunctions final {
public:
    static void install(sqlite3* db);
    [[nodiscard]] static std::string foldNeedle(std::string_view needle);
    [[nodiscard]] static bool contains(std::string_view text, std::string_view foldedNeedle);
};

} // namespace vesko::store

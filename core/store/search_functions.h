#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace vesko::store {

// The SQL function vesko_contains(text, needle): true when text holds needle, ASCII letters
// compared without case (the needle comes folded from foldNeedle). It scans at memory speed,
// several times faster than LIKE, which matters when a search walks notes in list order.
class SearchFunctions final {
public:
    static void install(sqlite3* db);
    [[nodiscard]] static std::string foldNeedle(std::string_view needle);
    [[nodiscard]] static bool contains(std::string_view text, std::string_view foldedNeedle);
};

} // namespace vesko::store

#include "store/search_functions.h"

#include "store/store_error.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace vesko::store {

namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool hasAsciiLetter(std::string_view text)
{
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return true;
        }
    }
    return false;
}

void containsFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const auto* needle = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
    if (text == nullptr || needle == nullptr) {
        sqlite3_result_int(context, 0);
        return;
    }
    const std::string_view haystack(text, static_cast<std::size_t>(sqlite3_value_bytes(values[0])));
    const std::string_view folded(needle, static_cast<std::size_t>(sqlite3_value_bytes(values[1])));
    sqlite3_result_int(context, SearchFunctions::contains(haystack, folded) ? 1 : 0);
}

} // namespace

std::string SearchFunctions::foldNeedle(std::string_view needle)
{
    std::string folded(needle);
    for (char& c : folded) {
        c = foldAscii(c);
    }
    return folded;
}

bool SearchFunctions::contains(std::string_view text, std::string_view needle)
{
    if (needle.empty()) {
        return true;
    }
    if (needle.size() > text.size()) {
        return false;
    }
    if (!hasAsciiLetter(needle)) {
        return memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
    }
    // Candidates are the places of either case of the first letter, found with memchr; each
    // case keeps its own next place so no byte is searched twice.
    const char lower = needle.front();
    const char upper =
        (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 'a' + 'A') : lower;
    const char* const end = text.data() + (text.size() - needle.size()) + 1;
    const auto find = [end](const char* from, char c) -> const char* {
        return from >= end ? nullptr
                           : static_cast<const char*>(
                                 std::memchr(from, c, static_cast<std::size_t>(end - from)));
    };
    const char* nextLower = find(text.data(), lower);
    const char* nextUpper = upper == lower ? nullptr : find(text.data(), upper);
    for (;;) {
        const char* at = nextLower == nullptr
                             ? nextUpper
                             : (nextUpper == nullptr ? nextLower : std::min(nextLower, nextUpper));
        if (at == nullptr) {
            return false;
        }
        std::size_t k = 1;
        while (k < needle.size() && foldAscii(at[k]) == needle[k]) {
            ++k;
        }
        if (k == needle.size()) {
            return true;
        }
        if (at == nextLower) {
            nextLower = find(at + 1, lower);
        } else {
            nextUpper = find(at + 1, upper);
        }
    }
}

void SearchFunctions::install(sqlite3* db)
{
    const int rc = sqlite3_create_function_v2(
        db, "vesko_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
        &containsFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw StoreError("cannot install the search function");
    }
}

} // namespace vesko::store

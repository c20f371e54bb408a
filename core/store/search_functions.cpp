#include "store/search_functions.h"

#include "store/store_error.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace vesko::store {

namespace {

// Decodes the code point at `at`; invalid bytes count as one unit each (U+FFFD) so a damaged
// text never stalls the scan.
char32_t decode(const char* at, const char* end, std::size_t& length)
{
    const auto byte = static_cast<unsigned char>(*at);
    if (byte < 0x80) {
        length = 1;
        return byte;
    }
    const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
    if (extra < 0 || end - at <= extra) {
        length = 1;
        return 0xFFFD;
    }
    char32_t point = byte & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(at[i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        point = (point << 6) | (next & 0x3F);
    }
    length = static_cast<std::size_t>(extra) + 1;
    return point;
}

void encode(char32_t point, std::string& out)
{
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

char32_t fold(char32_t point)
{
    if (point < 0x80) {
        return (point >= 'A' && point <= 'Z') ? point + ('a' - 'A') : point;
    }
    return QChar::toCaseFolded(point);
}

// Every code point by its folded form, for the folded forms that more than one code point has
// ("k" is the fold of "k", "K" and the Kelvin sign).
const std::unordered_map<char32_t, std::vector<char32_t>>& foldClasses()
{
    static const auto classes = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> all;
        for (char32_t point = 0; point <= 0x10FFFF; ++point) {
            const char32_t folded = fold(point);
            if (folded != point) {
                auto& members = all[folded];
                if (members.empty()) {
                    members.push_back(folded);
                }
                members.push_back(point);
            }
        }
        return all;
    }();
    return classes;
}

// A folded needle ready to search: its code points and the UTF-8 forms of every case of its
// first character.
struct Needle {
    explicit Needle(std::string_view folded) : text(folded)
    {
        const char* at = folded.data();
        const char* const end = at + folded.size();
        while (at < end) {
            std::size_t length = 0;
            points.push_back(decode(at, end, length));
            at += length;
        }
        if (points.empty()) {
            return;
        }
        const auto& classes = foldClasses();
        caseless = std::none_of(points.begin(), points.end(),
                                [&](char32_t p) { return classes.count(p) > 0; });
        const auto first = classes.find(points.front());
        for (const char32_t p : first == classes.end() ? std::vector<char32_t>{points.front()}
                                                        : first->second) {
            std::string form;
            encode(p, form);
            starts.push_back(std::move(form));
        }
    }

    std::string text;
    std::u32string points;
    std::vector<std::string> starts;
    bool caseless = true;
};

const char* findForm(const char* from, const char* end, const std::string& form)
{
    if (from >= end) {
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(end - from);
    if (form.size() == 1) {
        return static_cast<const char*>(std::memchr(from, form.front(), size));
    }
    return static_cast<const char*>(memmem(from, size, form.data(), form.size()));
}

bool matchesAt(const char* at, const char* end, const std::u32string& points)
{
    for (const char32_t wanted : points) {
        if (at >= end) {
            return false;
        }
        std::size_t length = 0;
        if (fold(decode(at, end, length)) != wanted) {
            return false;
        }
        at += length;
    }
    return true;
}

bool containsNeedle(std::string_view text, const Needle& needle)
{
    if (needle.points.empty()) {
        return true;
    }
    if (needle.caseless) {
        return memmem(text.data(), text.size(), needle.text.data(), needle.text.size()) !=
               nullptr;
    }
    // Each case of the first character keeps its own next place, so no byte is searched twice.
    const char* const end = text.data() + text.size();
    std::vector<const char*> next;
    next.reserve(needle.starts.size());
    for (const std::string& form : needle.starts) {
        next.push_back(findForm(text.data(), end, form));
    }
    for (;;) {
        std::size_t pick = next.size();
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i] != nullptr && (pick == next.size() || next[i] < next[pick])) {
                pick = i;
            }
        }
        if (pick == next.size()) {
            return false;
        }
        if (matchesAt(next[pick], end, needle.points)) {
            return true;
        }
        next[pick] = findForm(next[pick] + 1, end, needle.starts[pick]);
    }
}

void containsFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    if (text == nullptr || sqlite3_value_type(values[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The needle is a bound constant: prepared once per statement run, kept by SQLite.
    auto* needle = static_cast<Needle*>(sqlite3_get_auxdata(context, 1));
    if (needle == nullptr) {
        const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
        needle = new Needle(std::string_view(
            raw == nullptr ? "" : raw, static_cast<std::size_t>(sqlite3_value_bytes(values[1]))));
        sqlite3_set_auxdata(context, 1, needle, [](void* p) { delete static_cast<Needle*>(p); });
        // SQLite may drop the data at once; ask for it again, as the documentation advises.
        needle = static_cast<Needle*>(sqlite3_get_auxdata(context, 1));
        if (needle == nullptr) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const std::string_view haystack(text, static_cast<std::size_t>(sqlite3_value_bytes(values[0])));
    sqlite3_result_int(context, containsNeedle(haystack, *needle) ? 1 : 0);
}

// Where the index splits a text: terms never hold white space, so no gram crosses it.
bool isSeparator(char32_t point)
{
    return (point >= 0x09 && point <= 0x0D) || point == 0x20 || point == 0x85 || point == 0xA0 ||
           point == 0x1680 || (point >= 0x2000 && point <= 0x200A) || point == 0x2028 ||
           point == 0x2029 || point == 0x202F || point == 0x205F || point == 0x3000;
}

bool isHan(char32_t point)
{
    return (point >= 0x3400 && point <= 0x4DBF) || (point >= 0x4E00 && point <= 0x9FFF) ||
           (point >= 0xF900 && point <= 0xFAFF) || (point >= 0x20000 && point <= 0x3FFFF);
}

// The grams of one run of folded code points without separators: at each place two Han
// characters give a bigram (thousands of characters make pairs selective, and a two-character
// word finds its notes), anything else the trigram starting there. The choice depends only on
// the characters the gram covers, so every gram of a term is a gram of each text holding it.
template <typename Take> void runGrams(const char32_t* run, std::size_t size, Take&& take)
{
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (isHan(run[i]) && isHan(run[i + 1])) {
            take(i, std::size_t{2});
        } else if (i + 2 < size) {
            take(i, std::size_t{3});
        }
    }
}

// The FTS5 tokenizer "vesko_grams". A text is folded as vesko_contains folds it and cut into
// the grams above; each distinct gram is what the index keeps per note. A query string is one
// gram already (SearchFunctions::indexQuery makes them) and is passed through whole.
struct GramTokenizer {
    std::u32string run;
    std::vector<int> starts;
    std::string gram;
};

int gramCreate(void*, const char**, int argc, Fts5Tokenizer** out)
{
    if (argc != 0) {
        return SQLITE_ERROR;
    }
    *out = reinterpret_cast<Fts5Tokenizer*>(new (std::nothrow) GramTokenizer);
    return *out == nullptr ? SQLITE_NOMEM : SQLITE_OK;
}

void gramDelete(Fts5Tokenizer* tokenizer)
{
    delete reinterpret_cast<GramTokenizer*>(tokenizer);
}

int gramTokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int size,
                 int (*token)(void*, int, const char*, int, int, int))
{
    if ((flags & FTS5_TOKENIZE_QUERY) != 0) {
        return size > 0 ? token(context, 0, text, size, 0, size) : SQLITE_OK;
    }
    auto& state = *reinterpret_cast<GramTokenizer*>(tokenizer);
    const char* const begin = text;
    const char* const end = text + size;
    int rc = SQLITE_OK;
    const auto flush = [&](int runEnd) {
        runGrams(state.run.data(), state.run.size(), [&](std::size_t at, std::size_t length) {
            if (rc != SQLITE_OK) {
                return;
            }
            state.gram.clear();
            for (std::size_t k = at; k < at + length; ++k) {
                encode(state.run[k], state.gram);
            }
            const int gramEnd =
                at + length < state.starts.size() ? state.starts[at + length] : runEnd;
            rc = token(context, 0, state.gram.data(), static_cast<int>(state.gram.size()),
                       state.starts[at], gramEnd);
        });
        state.run.clear();
        state.starts.clear();
    };
    const char* at = begin;
    while (at < end && rc == SQLITE_OK) {
        std::size_t length = 0;
        const char32_t point = fold(decode(at, end, length));
        if (isSeparator(point)) {
            flush(static_cast<int>(at - begin));
        } else {
            state.run.push_back(point);
            state.starts.push_back(static_cast<int>(at - begin));
        }
        at += length;
    }
    if (rc == SQLITE_OK) {
        flush(size);
    }
    return rc;
}

void installTokenizer(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
        throw StoreError("cannot install the search index tokenizer");
    }
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    (void)sqlite3_step(statement);
    sqlite3_finalize(statement);
    fts5_tokenizer tokenizer{&gramCreate, &gramDelete, &gramTokenize};
    if (api == nullptr || api->iVersion < 2 ||
        api->xCreateTokenizer(api, "vesko_grams", nullptr, &tokenizer, nullptr) != SQLITE_OK) {
        throw StoreError("cannot install the search index tokenizer");
    }
}

} // namespace

std::string SearchFunctions::indexQuery(const std::vector<std::string>& terms)
{
    std::vector<std::string> grams;
    std::u32string run;
    const auto flush = [&] {
        runGrams(run.data(), run.size(), [&](std::size_t from, std::size_t count) {
            std::string gram;
            for (std::size_t k = from; k < from + count; ++k) {
                encode(run[k], gram);
            }
            if (std::find(grams.begin(), grams.end(), gram) == grams.end()) {
                grams.push_back(std::move(gram));
            }
        });
        run.clear();
    };
    for (const std::string& term : terms) {
        const std::string folded = foldNeedle(term);
        const char* at = folded.data();
        const char* const end = at + folded.size();
        while (at < end) {
            std::size_t length = 0;
            const char32_t point = decode(at, end, length);
            if (isSeparator(point)) {
                flush();
            } else {
                run.push_back(point);
            }
            at += length;
        }
        flush();
    }
    std::string match;
    for (const std::string& gram : grams) {
        match += match.empty() ? "\"" : " AND \"";
        for (const char c : gram) {
            match += c;
            if (c == '"') {
                match += '"';
            }
        }
        match += '"';
    }
    return match;
}

std::string SearchFunctions::foldNeedle(std::string_view needle)
{
    std::string folded;
    folded.reserve(needle.size());
    const char* at = needle.data();
    const char* const end = at + needle.size();
    while (at < end) {
        std::size_t length = 0;
        encode(fold(decode(at, end, length)), folded);
        at += length;
    }
    return folded;
}

bool SearchFunctions::contains(std::string_view text, std::string_view foldedNeedle)
{
    return containsNeedle(text, Needle(foldedNeedle));
}

void SearchFunctions::install(sqlite3* db)
{
    (void)foldClasses(); // built once, before any search needs it
    const int rc = sqlite3_create_function_v2(
        db, "vesko_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
        &containsFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw StoreError("cannot install the search function");
    }
    installTokenizer(db);
}

} // namespace vesko::store

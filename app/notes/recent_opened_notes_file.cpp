/*
 * Converts between the recent-notes list and the text of its JSON file, for one list or for a file
 * shared by several documents roots. Reading drops what it cannot use and goes on, so one bad
 * entry does not cost the rest. With a root given, entries of other roots are set aside as raw
 * JSON and merged back on writing.
 */
#include "notes/recent_opened_notes_file.h"

#include "platform/logging.h"

#include <algorithm>
#include <nlohmann/json.hpp>

MIRT_LOGGING_CATEGORY(lcRecentNotesFile, "mirt.notes.recent")

namespace mirt::notes::RecentOpenedNotesFile {

using Json = nlohmann::ordered_json;

namespace {

QByteArray dumped(const Json& array)
{
    // With the replace handler, invalid UTF-8 becomes the replacement character; the default
    // handler would throw and the whole list would go unwritten.
    const std::string text = array.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The file's top-level array; anything else reads as empty.
Json parsedArray(const QByteArray& text)
{
    if (text.trimmed().isEmpty()) {
        return Json::array();
    }
    // The last argument turns exceptions off; a syntax error gives a discarded value instead.
    Json json = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (json.is_discarded()) {
        qCCritical(lcRecentNotesFile) << "recent notes file is not JSON";
        return Json::array();
    }
    return json.is_array() ? std::move(json) : Json::array();
}

// An entry of another root: one whose root member is a text naming a different folder.
bool belongsElsewhere(const Json& element, const std::string& root)
{
    if (!element.is_object()) {
        return false;
    }
    const auto it = element.find(kDocumentsRootKey);
    // A missing root or one that is not text yields false, so the entry goes to the reader's own.
    return it != element.end() && it->is_string() && it->get<std::string>() != root;
}

RecentOpenedNoteList readEntries(const Json& json)
{
    RecentOpenedNoteList notes;
    for (const Json& element : json) {
        if (!element.is_object()) {
            continue;
        }
        try {
            notes.append(RecentOpenedNote::fromJson(element));
        } catch (const std::exception& error) {
            qCCritical(lcRecentNotesFile) << error.what();
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const RecentOpenedNote& a, const RecentOpenedNote& b) {
                         return a.openedAtMs > b.openedAtMs;
                     });
    return notes;
}

// Entries of other roots are not validated, so a missing or non-numeric time counts as 0 and sorts
// behind every positive one.
double openedAtOf(const Json& element)
{
    const auto it = element.find("openedAtMs");
    return it != element.end() && it->is_number() ? it->get<double>() : 0.0;
}

} // namespace

QByteArray encode(const RecentOpenedNoteList& notes)
{
    Json array = Json::array();
    for (const RecentOpenedNote& note : notes) {
        array.push_back(note.toJson());
    }
    return dumped(array);
}

RecentOpenedNoteList decode(const QByteArray& text)
{
    return readEntries(parsedArray(text));
}

RootedList decodeForRoot(const QByteArray& text, const QString& root)
{
    const std::string key = root.toStdString();
    Json own = Json::array();
    RootedList result;
    for (Json& element : parsedArray(text)) {
        (belongsElsewhere(element, key) ? result.others : own).push_back(std::move(element));
    }
    result.own = readEntries(own);
    return result;
}

QByteArray encodeForRoot(const RecentOpenedNoteList& own, const QString& root,
                         const Json& others)
{
    std::vector<Json> entries;
    for (const RecentOpenedNote& note : own) {
        Json entry = note.toJson();
        // Added after toJson, since ordered_json keeps insertion order and the root must come
        // last.
        entry[kDocumentsRootKey] = root.toStdString();
        entries.push_back(std::move(entry));
    }
    // Own entries go in first, so the stable sort keeps them ahead of others with the same time.
    entries.insert(entries.end(), others.begin(), others.end());
    std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
        return openedAtOf(a) > openedAtOf(b);
    });
    return dumped(Json(std::move(entries)));
}

} // namespace mirt::notes::RecentOpenedNotesFile

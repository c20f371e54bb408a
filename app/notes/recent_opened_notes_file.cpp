#include "notes/recent_opened_notes_file.h"

#include "platform/logging.h"

#include <algorithm>
#include <nlohmann/json.hpp>

MIRT_LOGGING_CATEGORY(lcRecentNotesFile, "mirt.notes.recent")

namespace mirt::notes::RecentOpenedNotesFile {

using Json = nlohmann::ordered_json;

QByteArray encode(const RecentOpenedNoteList& notes)
{
    Json array = Json::array();
    for (const RecentOpenedNote& note : notes) {
        array.push_back(note.toJson());
    }
    const std::string text = array.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

RecentOpenedNoteList decode(const QByteArray& text)
{
    if (text.trimmed().isEmpty()) {
        return {};
    }
    const Json json = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (json.is_discarded()) {
        qCCritical(lcRecentNotesFile) << "recent notes file is not JSON";
        return {};
    }
    if (!json.is_array()) {
        return {};
    }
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

} // namespace mirt::notes::RecentOpenedNotesFile

/*
 * Turns queued text into a JSON object, or into none when the text cannot serve as one.
 */
#include "analytics/queued_event.h"

namespace mirt::analytics {

std::optional<nlohmann::ordered_json> decodeJsonObject(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // With exceptions turned off, broken text comes back as a discarded value.
    auto value = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

std::optional<nlohmann::ordered_json> QueuedEvent::decoded() const
{
    return decodeJsonObject(payload);
}

} // namespace mirt::analytics

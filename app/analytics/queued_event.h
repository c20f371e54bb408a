#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::analytics {

// One row of the offline queue: the request body exactly as it was first sent.
struct QueuedEvent {
    std::optional<qint64> id;
    QString payload;
    qint64 createdAtMs = 0;

    // The payload as a JSON object; none when it is empty, not JSON or not an object.
    [[nodiscard]] std::optional<nlohmann::ordered_json> decoded() const;
};

// The JSON object of a text; none for an empty text, invalid JSON or another kind of value.
[[nodiscard]] std::optional<nlohmann::ordered_json> decodeJsonObject(const QString& text);

} // namespace mirt::analytics

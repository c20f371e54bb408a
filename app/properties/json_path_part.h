#pragma once

#include <QString>
#include <variant>

namespace mirt::properties {

struct JsonPathNamePart {
    QString name;
    bool operator==(const JsonPathNamePart&) const = default;
};

struct JsonPathIndexPart {
    int index = 0;
    bool operator==(const JsonPathIndexPart&) const = default;
};

// One step of a display path such as tags[0] or a[1].b.
using JsonPathPart = std::variant<JsonPathNamePart, JsonPathIndexPart>;

} // namespace mirt::properties

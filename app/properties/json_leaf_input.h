#pragma once

#include "properties/json_node.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace mirt::properties {

// The typed value of a leaf's edit text. A number entry that is not (yet) a number, or that
// overflows the real range, stays as its text; a boolean is true only for "true" in any case.
[[nodiscard]] nlohmann::ordered_json parseLeafInputValue(JsonFieldType type, const QString& text);

// Whether `text` may stand in a number field while the user types ("-", "1.", ".5e", "+3e-").
[[nodiscard]] bool isValidNumberEditingText(const QString& text);

} // namespace mirt::properties

#pragma once

#include <QtGlobal>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace mirt::notes::json_number {

// A JSON number as a 64-bit integer, a fraction truncated toward zero. Throws
// std::invalid_argument for anything else, naming `member`.
inline qint64 toInt64(const nlohmann::ordered_json& value, const char* member)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<qint64>(number);
        }
    } else if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (std::isfinite(truncated) && truncated >= -9223372036854775808.0 &&
            truncated < 9223372036854775808.0) {
            return static_cast<qint64>(truncated);
        }
    } else {
        throw std::invalid_argument(std::string("\"") + member + "\" is not a number");
    }
    throw std::invalid_argument(std::string("\"") + member + "\" is out of range");
}

} // namespace mirt::notes::json_number

/*
 * Turns loosely typed script answers into values the capture can calculate with. An answer of the
 * wrong type or form becomes none, or 1 for the pixel ratio, so callers need no parsing checks of
 * their own.
 */
#include "preview/screenshot_page_readings.h"

#include "ui_kit/json_text_utils.h"

#include <cmath>
#include <exception>
#include <limits>

namespace mirt::preview {

namespace {

bool isNumberVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<PageSize> ScreenshotPageReadings::measurement(const QVariant& result)
{
    if (!result.isValid() || result.isNull())
        return std::nullopt;
    try {
        return PageSize::fromJsonMap(ui_kit::JsonTextUtils::cleanJsonMap(result));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int> ScreenshotPageReadings::integer(const QVariant& result)
{
    double number = 0;
    if (isNumberVariant(result)) {
        number = std::trunc(result.toDouble());
    } else if (result.typeId() == QMetaType::QString) {
        bool ok = false;
        // The whole text must be an integer in range: " 42 " gives 42, while "42.5" gives none.
        const int parsed = result.toString().trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        return parsed;
    } else {
        return std::nullopt;
    }
    // Checked before the cast, since converting a double outside the range of int is undefined
    // behaviour. 12.9 arrives here as 12, and -12.9 as -12.
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

double ScreenshotPageReadings::devicePixelRatio(const QVariant& result)
{
    double ratio = 0;
    if (isNumberVariant(result)) {
        ratio = result.toDouble();
    } else if (result.typeId() == QMetaType::QString) {
        bool ok = false;
        ratio = result.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 1.0;
    }
    // Other types leave the ratio at 0 and so end as 1 here, together with negative and non-finite
    // numbers.
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

} // namespace mirt::preview

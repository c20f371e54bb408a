#pragma once

#include "preview/page_size.h"

#include <QVariant>
#include <optional>

namespace mirt::preview {

// What the screenshot reads of a page through scripts, and how the answers are taken.
class ScreenshotPageReadings final {
public:
    // The page's size: the greatest of the body's and the root element's scroll and offset
    // extents, answered as the text of {"width": …, "height": …}.
    static constexpr const char* kMeasureScript =
        "(function () {"
        " var b = document.body, d = document.documentElement;"
        " var w = Math.max(b ? b.scrollWidth : 0, b ? b.offsetWidth : 0, d.scrollWidth, d.offsetWidth);"
        " var h = Math.max(b ? b.scrollHeight : 0, b ? b.offsetHeight : 0, d.scrollHeight, d.offsetHeight);"
        " return JSON.stringify({width: w, height: h});"
        "})()";
    static constexpr const char* kInnerHeightScript = "Math.round(window.innerHeight)";
    static constexpr const char* kScrollYScript = "Math.round(window.scrollY)";
    static constexpr const char* kDevicePixelRatioScript = "window.devicePixelRatio";

    // The measuring script's answer read as a page size (a text or a map); none for anything
    // else.
    [[nodiscard]] static std::optional<PageSize> measurement(const QVariant& result);
    // A number truncated, or a text holding an integer; none otherwise.
    [[nodiscard]] static std::optional<int> integer(const QVariant& result);
    // A number or a numeric text above 0; 1 for anything else.
    [[nodiscard]] static double devicePixelRatio(const QVariant& result);
};

} // namespace mirt::preview

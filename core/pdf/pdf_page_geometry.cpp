/*
 * Turns render options into a checked page in whole millimetres and converts its sizes to points.
 * The page size is settled first, because a derived margin needs the width and the column check
 * needs both. A refused page leaves as an exception, so no geometry is returned for it.
 */
#include "pdf/pdf_page_geometry.h"

#include <algorithm>
#include <stdexcept>

namespace vesko::pdf {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr int kMinMarginMm = 8;
constexpr int kMaxMarginMm = 25;
constexpr int kMinPageMm = 80;
constexpr int kMaxPageWidthMm = 420;
constexpr int kMaxPageHeightMm = 594;
constexpr int kMinTextColumnMm = 48;

// Searching backwards from position 0 can match only at the start, so "zh" and "zh-CN" count; an
// absent language means English.
bool geometryInChinese(const PdfRenderOptions& options)
{
    return options.language && options.language->rfind("zh", 0) == 0;
}

[[noreturn]] void refusePage(const PdfRenderOptions& options, const char* english,
                             const char* chinese)
{
    throw std::runtime_error(geometryInChinese(options) ? chinese : english);
}

} // namespace

int PdfPageGeometry::autoMarginMm(int widthMm)
{
    // Adding 5 before the integer division rounds halves up: 148 gives 153 / 10 = 15, while 420
    // gives 42, cut to 25.
    return std::clamp((widthMm + 5) / 10, kMinMarginMm, kMaxMarginMm);
}

PdfPageGeometry PdfPageGeometry::resolve(const PdfRenderOptions& options)
{
    int width = 210;
    int height = 297;
    switch (options.pagePreset) {
    case PdfPagePreset::phonePortrait: width = 108; height = 192; break;
    case PdfPagePreset::a5: width = 148; height = 210; break;
    case PdfPagePreset::a4: break;
    case PdfPagePreset::custom:
        if (!options.pageWidthMm || !options.pageHeightMm) {
            refusePage(options, "Enter custom page width and height",
                       "请填写自定义页面的宽度与高度");
        }
        width = *options.pageWidthMm;
        height = *options.pageHeightMm;
        break;
    }
    const int margin = options.marginMm
                           ? std::clamp<int>(*options.marginMm, kMinMarginMm, kMaxMarginMm)
                           : autoMarginMm(width);
    // Presets skip these checks: even 108 mm holds two margins of 25 and the 48 mm column.
    if (options.pagePreset == PdfPagePreset::custom) {
        if (width < kMinPageMm || width > kMaxPageWidthMm || height < kMinPageMm
            || height > kMaxPageHeightMm) {
            refusePage(options, "Page size is out of allowed range", "页面尺寸超出允许范围");
        }
        // The range check above rules out a zero width here. Tenths are truncated, so 100 by 309
        // gives 30 and passes, while 100 by 310 gives 31 and is refused.
        const int aspect = 10 * height / width;
        if (aspect < 5 || aspect > 30) {
            refusePage(options, "Page aspect ratio is not allowed", "页面宽高比不合理");
        }
        if (width < 2 * margin + kMinTextColumnMm) {
            refusePage(options, "Content area is too narrow; reduce margins or enlarge the page",
                       "内容区过窄，请减小边距或增大页面");
        }
    }
    return {width, height, margin};
}

double PdfPageGeometry::widthPt() const { return m_widthMm * kPointsPerMm; }
double PdfPageGeometry::heightPt() const { return m_heightMm * kPointsPerMm; }
double PdfPageGeometry::marginPt() const { return m_marginMm * kPointsPerMm; }

} // namespace vesko::pdf

#pragma once

#include "pdf/pdf_render_options.h"

#include <string>

namespace vesko::pdf {

// The page a render lays out on, in millimetres, after the options were checked.
class PdfPageGeometry final {
public:
    // Resolves the preset's size and the margin. Throws std::runtime_error with the text the
    // options page shows for the same problem (English, or Chinese for a "zh" language) when a
    // custom page is missing, out of range, badly proportioned or too narrow for its margins:
    // stored settings can be edited by hand, so the core checks them again.
    static PdfPageGeometry resolve(const PdfRenderOptions& options);

    // A tenth of the width, halves up, clamped to 8..25.
    [[nodiscard]] static int autoMarginMm(int widthMm);

    [[nodiscard]] int widthMm() const { return m_widthMm; }
    [[nodiscard]] int heightMm() const { return m_heightMm; }
    [[nodiscard]] int marginMm() const { return m_marginMm; }
    [[nodiscard]] double widthPt() const;
    [[nodiscard]] double heightPt() const;
    [[nodiscard]] double marginPt() const;

private:
    PdfPageGeometry(int widthMm, int heightMm, int marginMm)
        : m_widthMm(widthMm), m_heightMm(heightMm), m_marginMm(marginMm) {}

    int m_widthMm;
    int m_heightMm;
    int m_marginMm;
};

} // namespace vesko::pdf

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesko::pdf {

// Page size presets, numbered as they cross the wire.
enum class PdfPagePreset : std::int32_t { phonePortrait = 0, a5 = 1, a4 = 2, custom = 3 };

// What the application asks of one render; sizes in whole millimetres.
struct PdfRenderOptions {
    PdfPagePreset pagePreset = PdfPagePreset::a4;
    std::optional<std::uint16_t> pageWidthMm;
    std::optional<std::uint16_t> pageHeightMm;
    std::optional<std::uint16_t> marginMm; // absent: derived from the page width
    bool headingNumbering = true;
    bool pageFooter = false;
    bool codeLineNumbers = true;
    std::optional<std::string> language; // "zh-CN", "en"
    std::optional<std::string> previewFont; // font family chosen for the interface
    std::vector<std::string> extraTexts;
    bool extraSwitch1 = true;
    bool extraSwitch2 = true;
    std::optional<std::string> brand;
};

} // namespace vesko::pdf

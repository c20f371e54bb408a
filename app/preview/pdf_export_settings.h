#pragma once

#include "core_bridge/pdf_records.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::preview {

// Page size presets in declaration order (the bridge's PagePresetBridge has the same order).
enum class PdfExportPagePreset { phonePortrait, a5, a4, custom };

// The preset of a stored text, compared exactly: "phone", "phone_portrait", "phonePortrait",
// "a5", "custom"; every other text and none give a4.
[[nodiscard]] PdfExportPagePreset parsePdfExportPagePreset(const std::optional<QString>& text);
// "phone", "a5", "a4" or "custom".
[[nodiscard]] QString pdfExportPagePresetText(PdfExportPagePreset preset);

// What changes in a copy. A field left empty keeps its value; a clear flag sets a nullable
// field to none and wins over a value given for the same field.
struct PdfExportSettingsChanges {
    std::optional<PdfExportPagePreset> pagePreset;
    std::optional<int> pageWidthMm;
    std::optional<int> pageHeightMm;
    std::optional<int> marginMm;
    std::optional<bool> marginFollowPage;
    std::optional<bool> headingNumbering;
    std::optional<bool> pageFooter;
    std::optional<bool> codeLineNumbers;
    bool clearPageWidthMm = false;
    bool clearPageHeightMm = false;
    bool clearMarginMm = false;
};

// The user's PDF export choices (immutable; sizes in whole millimetres), their JSON form under
// "pdf_export", the page geometry rules and the check of a custom page.
class PdfExportSettings final {
public:
    static constexpr int kMinMarginMm = 8;
    static constexpr int kMaxMarginMm = 25;
    static constexpr int kMinPageMm = 80;
    static constexpr int kMaxPageWidthMm = 420;
    static constexpr int kMaxPageHeightMm = 594;

    PdfExportSettings() = default;

    // The default record (A4, automatic margin, numbering and code line numbers on, no footer).
    [[nodiscard]] static const PdfExportSettings& defaults();

    // Throws nlohmann::json::exception / std::invalid_argument when a key has the wrong type.
    [[nodiscard]] static PdfExportSettings fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    [[nodiscard]] PdfExportSettings copyWith(const PdfExportSettingsChanges& changes) const;

    [[nodiscard]] PdfExportPagePreset pagePreset() const { return m_pagePreset; }
    [[nodiscard]] std::optional<int> pageWidthMm() const { return m_pageWidthMm; }
    [[nodiscard]] std::optional<int> pageHeightMm() const { return m_pageHeightMm; }
    [[nodiscard]] std::optional<int> marginMm() const { return m_marginMm; }
    [[nodiscard]] bool marginFollowPage() const { return m_marginFollowPage; }
    [[nodiscard]] bool headingNumbering() const { return m_headingNumbering; }
    [[nodiscard]] bool pageFooter() const { return m_pageFooter; }
    [[nodiscard]] bool codeLineNumbers() const { return m_codeLineNumbers; }

    [[nodiscard]] int effectivePageWidthMm() const;
    [[nodiscard]] int effectivePageHeightMm() const;
    // A tenth of the width, halves up, clamped to 8..25.
    [[nodiscard]] static int resolveAutoMarginMm(int widthMm);
    [[nodiscard]] int resolvedMarginMm() const;

    // A problem code ("custom_page_size_required", "custom_page_out_of_range",
    // "custom_page_bad_aspect", "custom_page_content_too_narrow") or none.
    [[nodiscard]] std::optional<QString> validateCustomPage() const;
    // The message the options page shows for a problem code.
    [[nodiscard]] static QString customPageProblemMessage(const QString& code);

    // The core's options for one render.
    [[nodiscard]] core_bridge::PdfRenderOptionsBridge
    toBridgeOptions(std::optional<QString> language, std::optional<QString> previewFont) const;

    bool operator==(const PdfExportSettings&) const = default;

private:
    PdfExportPagePreset m_pagePreset = PdfExportPagePreset::a4;
    std::optional<int> m_pageWidthMm;
    std::optional<int> m_pageHeightMm;
    std::optional<int> m_marginMm;
    bool m_marginFollowPage = true;
    bool m_headingNumbering = true;
    bool m_pageFooter = false;
    bool m_codeLineNumbers = true;
};

} // namespace mirt::preview

/*
 * Holds the rules behind the PDF export choices: reading and writing their JSON form, deriving
 * copies, working out page size and margin, and filling the record the core renders from. Numbers
 * are kept as stored, without being held to the page limits; those apply only when a margin is
 * resolved, a custom page is validated or the bridge options are built. A custom page has to pass
 * validateCustomPage before toBridgeOptions, which reports no problem of its own and just leaves
 * out sizes it cannot carry.
 */
#include "preview/pdf_export_settings.h"

#include "platform/localized_text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mirt::preview {

namespace {

using Json = nlohmann::ordered_json;

// None stays none; integers as they are; other numbers truncated toward zero; anything else
// through its text as a decimal integer, none when that fails ("150" reads 150, true none).
std::optional<int> readStoredInt(const Json& value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        // A number beyond int reads as none instead of wrapping into an unrelated size.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(n);
    }
    if (value.is_number_float()) {
        // Truncation comes before the range check, so 210.9 gives 210 and the cast below stays
        // within int.
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min()
            || d > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(d);
    }
    // A string is taken by its content, because dump would add quotes and make toInt fail.
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                           : QString::fromStdString(value.dump());
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A missing key and null both give the fallback, but any other non-boolean throws. Integers are
// read more leniently, so one bad switch costs the whole record: fromJson gives up and the
// repository's load returns the defaults.
bool readStoredBool(const Json& map, const char* key, bool fallback)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        return fallback;
    }
    if (!it->is_boolean()) {
        throw std::invalid_argument(std::string("pdf_export.") + key + " is not a boolean");
    }
    return it->get<bool>();
}

std::optional<int> readStoredIntKey(const Json& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt : readStoredInt(*it);
}

// None becomes an explicit null, which readStoredInt turns back into none.
Json intOrNull(const std::optional<int>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

PdfExportPagePreset parsePdfExportPagePreset(const std::optional<QString>& text)
{
    if (!text) {
        return PdfExportPagePreset::a4;
    }
    // Three spellings are read but pdfExportPagePresetText writes only "phone", so the other two
    // disappear at the next save.
    if (*text == QLatin1String("phone") || *text == QLatin1String("phone_portrait")
        || *text == QLatin1String("phonePortrait")) {
        return PdfExportPagePreset::phonePortrait;
    }
    if (*text == QLatin1String("a5")) {
        return PdfExportPagePreset::a5;
    }
    if (*text == QLatin1String("custom")) {
        return PdfExportPagePreset::custom;
    }
    return PdfExportPagePreset::a4;
}

QString pdfExportPagePresetText(PdfExportPagePreset preset)
{
    switch (preset) {
    case PdfExportPagePreset::phonePortrait: return QStringLiteral("phone");
    case PdfExportPagePreset::a5: return QStringLiteral("a5");
    case PdfExportPagePreset::a4: return QStringLiteral("a4");
    case PdfExportPagePreset::custom: return QStringLiteral("custom");
    }
    return QStringLiteral("a4");
}

const PdfExportSettings& PdfExportSettings::defaults()
{
    static const PdfExportSettings kDefaults;
    return kDefaults;
}

PdfExportSettings PdfExportSettings::fromJson(const Json& map)
{
    PdfExportSettings s;
    if (const auto it = map.find("page_preset"); it != map.end() && !it->is_null()) {
        if (!it->is_string()) {
            throw std::invalid_argument("pdf_export.page_preset is not a string");
        }
        s.m_pagePreset = parsePdfExportPagePreset(QString::fromStdString(it->get<std::string>()));
    }
    s.m_pageWidthMm = readStoredIntKey(map, "page_width_mm");
    s.m_pageHeightMm = readStoredIntKey(map, "page_height_mm");
    s.m_marginMm = readStoredIntKey(map, "margin_mm");
    // These fallbacks repeat the member initialisers in the header; the two must agree, or an
    // empty object would no longer read as defaults().
    s.m_marginFollowPage = readStoredBool(map, "margin_follow_page", true);
    s.m_headingNumbering = readStoredBool(map, "heading_numbering", true);
    s.m_pageFooter = readStoredBool(map, "page_footer", false);
    s.m_codeLineNumbers = readStoredBool(map, "code_line_numbers", true);
    return s;
}

Json PdfExportSettings::toJson() const
{
    Json json = Json::object();
    json["page_preset"] = pdfExportPagePresetText(m_pagePreset).toStdString();
    json["page_width_mm"] = intOrNull(m_pageWidthMm);
    json["page_height_mm"] = intOrNull(m_pageHeightMm);
    // A margin kept while the automatic one is on is not stored: 15 with margin_follow_page true
    // is written as null and is gone after a reload.
    json["margin_mm"] = m_marginFollowPage ? Json(nullptr) : intOrNull(m_marginMm);
    json["margin_follow_page"] = m_marginFollowPage;
    json["heading_numbering"] = m_headingNumbering;
    json["page_footer"] = m_pageFooter;
    json["code_line_numbers"] = m_codeLineNumbers;
    return json;
}

PdfExportSettings PdfExportSettings::copyWith(const PdfExportSettingsChanges& c) const
{
    PdfExportSettings s = *this;
    if (c.pagePreset) s.m_pagePreset = *c.pagePreset;
    if (c.pageWidthMm) s.m_pageWidthMm = c.pageWidthMm;
    if (c.pageHeightMm) s.m_pageHeightMm = c.pageHeightMm;
    if (c.marginMm) s.m_marginMm = c.marginMm;
    if (c.marginFollowPage) s.m_marginFollowPage = *c.marginFollowPage;
    if (c.headingNumbering) s.m_headingNumbering = *c.headingNumbering;
    if (c.pageFooter) s.m_pageFooter = *c.pageFooter;
    if (c.codeLineNumbers) s.m_codeLineNumbers = *c.codeLineNumbers;
    // An empty field already means "keep", so none needs its own flag. The resets must stay below
    // the assignments, or a value given together with its flag would survive.
    if (c.clearPageWidthMm) s.m_pageWidthMm.reset();
    if (c.clearPageHeightMm) s.m_pageHeightMm.reset();
    if (c.clearMarginMm) s.m_marginMm.reset();
    return s;
}

int PdfExportSettings::effectivePageWidthMm() const
{
    switch (m_pagePreset) {
    case PdfExportPagePreset::phonePortrait: return 108;
    case PdfExportPagePreset::a5: return 148;
    case PdfExportPagePreset::a4: return 210;
    // The custom size counts only under this preset, though other presets keep it for a switch
    // back. Without a width the A4 one stands in, while validateCustomPage still reports the size
    // as missing.
    case PdfExportPagePreset::custom: return m_pageWidthMm.value_or(210);
    }
    return 210;
}

int PdfExportSettings::effectivePageHeightMm() const
{
    switch (m_pagePreset) {
    case PdfExportPagePreset::phonePortrait: return 192;
    case PdfExportPagePreset::a5: return 210;
    case PdfExportPagePreset::a4: return 297;
    case PdfExportPagePreset::custom: return m_pageHeightMm.value_or(297);
    }
    return 297;
}

int PdfExportSettings::resolveAutoMarginMm(int widthMm)
{
    // Adding 5 before the integer division rounds to the nearest tenth: 148 gives 153 / 10 = 15,
    // 108 gives 11, and 420 gives 42, which is cut to 25.
    return std::clamp((widthMm + 5) / 10, kMinMarginMm, kMaxMarginMm);
}

// An explicit margin needs both the switch off and a value; with the switch off and no value the
// automatic margin still applies.
int PdfExportSettings::resolvedMarginMm() const
{
    if (!m_marginFollowPage && m_marginMm) {
        return std::clamp(*m_marginMm, kMinMarginMm, kMaxMarginMm);
    }
    return resolveAutoMarginMm(effectivePageWidthMm());
}

std::optional<QString> PdfExportSettings::validateCustomPage() const
{
    if (m_pagePreset != PdfExportPagePreset::custom) {
        return std::nullopt;
    }
    if (!m_pageWidthMm || !m_pageHeightMm) {
        return QStringLiteral("custom_page_size_required");
    }
    const int width = *m_pageWidthMm;
    const int height = *m_pageHeightMm;
    // This has to precede the aspect check: it rules out a zero width as divisor and keeps 10 *
    // height small.
    if (width < kMinPageMm || width > kMaxPageWidthMm || height < kMinPageMm
        || height > kMaxPageHeightMm) {
        return QStringLiteral("custom_page_out_of_range");
    }
    // Height over width in whole tenths, rounded down, so the upper limit reaches just short of
    // 3.1: 80 x 247 gives 30 and passes, 80 x 248 gives 31 and fails. At the lower end 420 x 209
    // gives 4 and fails.
    const int aspect = 10 * height / width;
    if (aspect < 5 || aspect > 30) {
        return QStringLiteral("custom_page_bad_aspect");
    }
    // At least 48 mm must remain between the margins. At width 80 an explicit margin of 16 just
    // fits (32 + 48 = 80) and 17 does not; the automatic margin, 8 at that width, leaves enough
    // room at every allowed width.
    if (width < 2 * resolvedMarginMm() + 48) {
        return QStringLiteral("custom_page_content_too_narrow");
    }
    return std::nullopt;
}

QString PdfExportSettings::customPageProblemMessage(const QString& code)
{
    using platform::localized;
    if (code == QLatin1String("custom_page_size_required")) {
        return localized("Enter custom page width and height", "请填写自定义页面的宽度与高度");
    }
    if (code == QLatin1String("custom_page_out_of_range")) {
        return localized("Page size is out of allowed range", "页面尺寸超出允许范围");
    }
    if (code == QLatin1String("custom_page_bad_aspect")) {
        return localized("Page aspect ratio is not allowed", "页面宽高比不合理");
    }
    if (code == QLatin1String("custom_page_content_too_narrow")) {
        return localized("Content area is too narrow; reduce margins or enlarge the page",
                         "内容区过窄，请减小边距或增大页面");
    }
    // An unknown code is returned as it is, so the caller still has text to show.
    return code;
}

core_bridge::PdfRenderOptionsBridge
PdfExportSettings::toBridgeOptions(std::optional<QString> language,
                                   std::optional<QString> previewFont) const
{
    // Only custom sizes that fit the wire's 16 bits can be sent; the route checks the page
    // before rendering, so a size past that never gets here.
    const auto mm = [](const std::optional<int>& v) -> std::optional<uint16_t> {
        // Without this test the cast would wrap, sending 70000 as 4464.
        if (!v || *v < 0 || *v > 0xFFFF) return std::nullopt;
        return static_cast<uint16_t>(*v);
    };
    core_bridge::PdfRenderOptionsBridge options;
    // The preset crosses by its number, so a value added or moved in only one of the two enums
    // would silently select a different page.
    options.pagePreset = static_cast<core_bridge::PagePresetBridge>(static_cast<int>(m_pagePreset));
    if (m_pagePreset == PdfExportPagePreset::custom) {
        options.pageWidthMm = mm(m_pageWidthMm);
        options.pageHeightMm = mm(m_pageHeightMm);
    }
    // Same condition and clamp as in resolvedMarginMm; keep them in step, since validateCustomPage
    // judges the content width by that margin. An automatic margin is left unset here.
    if (!m_marginFollowPage && m_marginMm) {
        options.marginMm = static_cast<uint16_t>(std::clamp(*m_marginMm, kMinMarginMm, kMaxMarginMm));
    }
    options.headingNumbering = m_headingNumbering;
    options.pageFooter = m_pageFooter;
    options.codeLineNumbers = m_codeLineNumbers;
    options.language = std::move(language);
    options.previewFont = std::move(previewFont);
    options.extraSwitch1 = true;
    options.extraSwitch2 = true;
    options.brand = QStringLiteral("vesko");
    return options;
}

} // namespace mirt::preview

#pragma once
// The records of the PDF render operation (compileTypstToPdfV2), as they cross the wire.
// Equality is field by field; the text list compares by identity (core_shared.h).

#include "core_bridge/core_shared.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::core_bridge {

// Page size preset; crosses the wire as its number.
enum class PagePresetBridge : int32_t { phonePortrait = 0, a5 = 1, a4 = 2, custom = 3 };

// "PagePresetBridge.a4".
[[nodiscard]] QString pagePresetBridgeText(PagePresetBridge preset);

// The options of one render. Sizes in millimetres; the last four fields always carry the
// values given here.
struct PdfRenderOptionsBridge {
    PagePresetBridge pagePreset = PagePresetBridge::a4;
    std::optional<uint16_t> pageWidthMm;  // only with custom
    std::optional<uint16_t> pageHeightMm; // only with custom
    std::optional<uint16_t> marginMm;     // absent: the core derives it from the page
    bool headingNumbering = true;
    bool pageFooter = false;
    bool codeLineNumbers = true;
    std::optional<QString> language;
    std::optional<QString> previewFont;
    CoreList<QString> extraTexts;
    bool extraSwitch1 = true;
    bool extraSwitch2 = true;
    std::optional<QString> brand = QStringLiteral("vesko");

    [[nodiscard]] static PdfRenderOptionsBridge read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const PdfRenderOptionsBridge&) const = default;
};

// The answer of a render: the PDF file the core wrote.
struct PdfRenderResultBridge {
    QString path;
    std::optional<QString> extraText;

    [[nodiscard]] static PdfRenderResultBridge read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const PdfRenderResultBridge&) const = default;
};

QDebug operator<<(QDebug debug, PagePresetBridge preset);
QDebug operator<<(QDebug debug, const PdfRenderOptionsBridge& options);
QDebug operator<<(QDebug debug, const PdfRenderResultBridge& result);

} // namespace mirt::core_bridge

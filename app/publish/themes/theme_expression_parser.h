#pragma once

#include <QString>
#include <optional>

namespace mirt::publish {

// What a site's theme line names.
enum class ThemeExpressionKind { remoteRef, localZip, downloadUrl, invalid };

struct ThemeExpressionClassification {
    ThemeExpressionKind kind = ThemeExpressionKind::invalid;
    // The trimmed expression the kind was computed from.
    QString expression;
    bool operator==(const ThemeExpressionClassification&) const = default;
};

// A registry reference "owner/name@version" (owner and version optional).
struct ParsedThemeRef {
    QString name;
    bool operator==(const ParsedThemeRef&) const = default;
};

// Tells registry references, local archive names and download addresses apart.
class ThemeExpressionParser final {
public:
    static constexpr const char* kDefaultOwner = "tarbek";

    [[nodiscard]] static ThemeExpressionClassification classify(const QString& expression);
    [[nodiscard]] static std::optional<ParsedThemeRef> tryParseThemeRef(const QString& expression);
};

} // namespace mirt::publish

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
    // "tarbek" when the reference leaves it out.
    QString owner;
    // Trimmed, without its leading "v".
    std::optional<QString> version;

    // owner "/" name, how the catalogue names the theme.
    [[nodiscard]] QString reference() const { return owner + QLatin1Char('/') + name; }
    // The theme compiled into the core, whatever version is asked for.
    [[nodiscard]] bool isBuiltIn() const;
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

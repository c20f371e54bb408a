#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace mirt::publish {

// A catalogue document that does not have the expected shape.
class ThemeCatalogueFormatError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One theme of the maker's catalogue; its registry reference is owner "/" name.
struct TarbekTheme {
    QString name;
    QString owner;
    QString version;
    std::optional<QString> description;
    std::optional<QString> cover;
    std::optional<QString> demo;
    QStringList screenshots;
    QStringList downloadUrls;

    // Raises ThemeCatalogueFormatError naming the key for a missing required key or a mistyped
    // value.
    [[nodiscard]] static TarbekTheme fromJson(const QJsonObject& object);
    // All eight keys, absent optional texts as null.
    [[nodiscard]] QJsonObject toJson() const;
    // owner "/" name, the value the picker selects.
    [[nodiscard]] QString reference() const { return owner + QLatin1Char('/') + name; }

    bool operator==(const TarbekTheme&) const = default;
};

// The catalogue document: {"themes": [...]}, every theme valid or the whole document refused.
struct TarbekThemeListResponse {
    QList<TarbekTheme> themes;

    [[nodiscard]] static TarbekThemeListResponse fromJson(const QJsonObject& object);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const TarbekThemeListResponse&) const = default;
};

} // namespace mirt::publish

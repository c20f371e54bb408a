#pragma once

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::update {

// The release a manifest announces. Read from the manifest object (nested "manifest" or the
// flat root); a field of the wrong type throws std::invalid_argument.
struct LatestReleaseManifest {
    // The application's package identifier when the manifest names none.
    static constexpr const char* kDefaultPackageId = "mirt-note";

    QString version;
    qint64 buildNumber = 0;
    QString packageId = QString::fromLatin1(kDefaultPackageId);
    std::optional<QString> releaseDate;
    QString releaseNotes;
    std::optional<QMap<QString, QString>> releaseNotesI18n;
    bool mandatory = false;
    qint64 rolloutPercent = 100;
    std::optional<QString> appStoreUrl;
    std::optional<QString> appStoreId;

    [[nodiscard]] static LatestReleaseManifest fromJson(const nlohmann::json& object);
    // All ten keys in order, absent values as null.
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const LatestReleaseManifest&, const LatestReleaseManifest&) = default;
};

} // namespace mirt::update

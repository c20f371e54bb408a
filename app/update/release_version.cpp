/*
 * Orders two releases by their first three version numbers, compared from left to right, and by
 * build number only when all three are equal.
 */
#include "update/release_version.h"

#include <QStringList>
#include <array>

namespace mirt::update {

namespace {

// A part counts up to its first character that is not a digit and a missing part stays 0, so
// "1.2-beta" gives 1, 2, 0.
std::array<qint64, 3> versionCore(const QString& version)
{
    QString core = version.trimmed();
    const qsizetype plus = core.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        core.truncate(plus);
    }
    const QStringList parts = core.split(QLatin1Char('.'));
    std::array<qint64, 3> numbers{0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        qsizetype digits = 0;
        // Fifteen digits fit a qint64, so toLongLong cannot overflow; isDigit also accepts digits
        // of other scripts, which the limit of 128 excludes.
        while (digits < parts[i].size() && digits < 15 && parts[i][digits].isDigit() &&
               parts[i][digits].unicode() < 128) {
            ++digits;
        }
        numbers[static_cast<size_t>(i)] = parts[i].left(digits).toLongLong();
    }
    return numbers;
}

} // namespace

bool isRemoteBuildNewer(const QString& installedBuildNumber, const QString& installedVersion,
                        qint64 releaseBuildNumber, const QString& releaseVersion)
{
    const auto installed = versionCore(installedVersion);
    const auto release = versionCore(releaseVersion);
    for (size_t i = 0; i < 3; ++i) {
        if (installed[i] != release[i]) {
            return installed[i] < release[i];
        }
    }
    bool ok = false;
    const qint64 installedBuild = installedBuildNumber.trimmed().toLongLong(&ok);
    // Equal builds give false.
    return (ok ? installedBuild : 0) < releaseBuildNumber;
}

} // namespace mirt::update

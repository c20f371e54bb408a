#pragma once

#include <QString>

namespace mirt::update {

// True when the release (build number, version) is newer than the installed one: the first
// three numeric parts of the versions decide ("1.2.10" > "1.2.9", "+build" ignored), then the
// build numbers (an installed one that is not a number counts as 0).
[[nodiscard]] bool isRemoteBuildNewer(const QString& installedBuildNumber,
                                      const QString& installedVersion, qint64 releaseBuildNumber,
                                      const QString& releaseVersion);

} // namespace mirt::update

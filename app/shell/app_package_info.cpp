/*
 * Checks the version and build number compiled in through two macros and derives the name and
 * content of the version marker from them.
 */
#include "shell/app_package_info.h"

#include <stdexcept>

namespace mirt::shell {

AppPackageInfo AppPackageInfo::current()
{
    const AppPackageInfo info{QStringLiteral(MIRT_SHELL_VERSION),
                              QStringLiteral(MIRT_SHELL_BUILD_NUMBER)};
    if (info.version.trimmed().isEmpty() || info.buildNumber.trimmed().isEmpty()) {
        throw std::runtime_error("无法读取应用版本信息");
    }
    return info;
}

QString AppPackageInfo::versionMarkerName() const
{
    return version + QLatin1Char('-') + buildNumber + QStringLiteral(".version");
}

QByteArray AppPackageInfo::versionMarkerContent() const
{
    // Both values go in by one arg() call, so a "%2" inside the version would stay as it is.
    return QStringLiteral("version=%1\nbuildNumber=%2\n").arg(version, buildNumber).toUtf8();
}

} // namespace mirt::shell

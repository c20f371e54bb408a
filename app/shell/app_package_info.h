#pragma once

#include <QString>

namespace mirt::shell {

// The application's version and build number, as the build set them.
struct AppPackageInfo {
    QString version;
    QString buildNumber;

    // The running application's; throws std::runtime_error when the build gave none.
    [[nodiscard]] static AppPackageInfo current();

    // "<version>-<buildNumber>.version": the documents root's marker of installed resources.
    [[nodiscard]] QString versionMarkerName() const;
    // The marker's content: "version=<version>\nbuildNumber=<buildNumber>\n".
    [[nodiscard]] QByteArray versionMarkerContent() const;
};

} // namespace mirt::shell

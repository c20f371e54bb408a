#include "platform/system_installer.h"

#include "platform/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcInstaller, "mirt.platform.installer")

bool SystemInstaller::install(const QString& packagePath)
{
    const QFileInfo info(packagePath);
    if (!info.isFile() || info.isSymLink()) {
        qCWarning(lcInstaller) << "安装包不存在:" << packagePath;
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        qCWarning(lcInstaller) << "打开本地安装包失败:" << packagePath;
        return false;
    }
    return true;
}

} // namespace mirt::platform

#pragma once

#include "platform/installer.h"

#include <QFileInfo>
#include <QStringList>

namespace mirt::platform {

// Records the packages it was given, for tests; a missing file fails as with the real one.
class FakeInstaller final : public Installer {
public:
    [[nodiscard]] QCoro::Task<bool> install(QString packagePath) override
    {
        if (!QFileInfo(packagePath).isFile() || m_failing) {
            co_return false;
        }
        m_installed.append(packagePath);
        co_return true;
    }
    void setFailing(bool failing) { m_failing = failing; }
    [[nodiscard]] const QStringList& installed() const { return m_installed; }

private:
    QStringList m_installed;
    bool m_failing = false;
};

} // namespace mirt::platform

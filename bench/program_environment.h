#pragma once
// The environment a benchmark starts the real program in: a private home, documents folder and
// settings under `dir`, the build's core library, and the web engine and display it can use.

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <unistd.h>

namespace mirt::bench {

inline QProcessEnvironment programEnvironment(const QTemporaryDir& dir, const QString& coreDir)
{
    const auto path = [&dir](const char* relative) {
        return dir.filePath(QString::fromLatin1(relative));
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path("home/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path("home/.cache"));
    env.insert(QStringLiteral("MIRT_CONFIG_DIR"), path("config"));
    env.insert(QStringLiteral("MIRT_DOCUMENTS_ROOT"), path("documents"));
    if (!env.contains(QStringLiteral("VESKO_CORE_DIR")))
        env.insert(QStringLiteral("VESKO_CORE_DIR"), coreDir);
    // The web engine's sandbox refuses to start as root (containers, CI).
    if (geteuid() == 0 && !env.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

} // namespace mirt::bench

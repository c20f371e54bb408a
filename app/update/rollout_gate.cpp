/*
 * Lets a release through for a share of installations by comparing a number from 1 to 100 with the
 * release's percentage. The number is stored beside the installed version, so repeated checks
 * agree. After an update the stored version no longer matches, and a fresh draw replaces the file.
 */
#include "update/rollout_gate.h"

#include "platform/logging.h"
#include "platform/secure_random.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcRollout, "mirt.update.rollout")

namespace mirt::update {

RolloutGate::RolloutGate(QString cacheDir, std::function<int()> draw)
    : m_cacheDir(std::move(cacheDir)), m_draw(std::move(draw))
{
    if (!m_draw) {
        m_draw = [] { return static_cast<int>(platform::SecureRandom::bounded(100)) + 1; };
    }
}

bool RolloutGate::isRolloutHit(const QString& installedVersion, const LatestRelease& release) const
{
    const qint64 percent = std::clamp<qint64>(release.manifest.rolloutPercent, 1, 100);
    // A full rollout neither reads nor writes the draw file.
    if (percent == 100) {
        return true;
    }
    const std::optional<int> stored = storedDraw(installedVersion);
    const int draw = stored ? *stored : newDraw(installedVersion);
    // At 25 percent the draws 1 to 25 pass; raising it to 50 adds 26 to 50 and drops none, because
    // the draw is kept.
    return draw <= percent;
}

std::optional<int> RolloutGate::storedDraw(const QString& installedVersion) const
{
    QFile file(m_cacheDir + QLatin1Char('/') + QLatin1String(kDrawFileName));
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRollout) << "Reading the rollout draw file failed:" << file.errorString();
        if (!file.remove()) {
            qCWarning(lcRollout) << "Deleting the rollout draw file failed:" << file.errorString();
        }
        return std::nullopt;
    }
    const QStringList lines = QString::fromUtf8(file.read(4096)).split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines[0].trimmed() != installedVersion) {
        return std::nullopt;
    }
    bool ok = false;
    const int draw = lines[1].trimmed().toInt(&ok);
    // Damaged content counts as no draw, so the caller makes a new one.
    if (!ok || draw < 1 || draw > 100) {
        return std::nullopt;
    }
    return draw;
}

int RolloutGate::newDraw(const QString& installedVersion) const
{
    // Keeps an injected source within the range that storedDraw accepts.
    const int draw = std::clamp(m_draw(), 1, 100);
    QDir().mkpath(m_cacheDir);
    QSaveFile file(m_cacheDir + QLatin1Char('/') + QLatin1String(kDrawFileName));
    // QSaveFile replaces the old file only on commit. If writing fails, the draw still decides
    // this check but is not remembered.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((installedVersion + QLatin1Char('\n') + QString::number(draw)).toUtf8()) < 0 ||
        !file.commit()) {
        qCWarning(lcRollout) << "Writing the rollout draw file failed:" << file.errorString();
    }
    return draw;
}

} // namespace mirt::update

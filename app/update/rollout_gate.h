#pragma once

#include "update/latest_release.h"

#include <QString>
#include <functional>

namespace mirt::update {

// Percentage rollout: this copy draws a number from 1 to 100 once per installed version (kept
// in "luck_number.txt" of the update cache) and takes a release when the draw is within the
// release's percentage.
class RolloutGate final {
public:
    static constexpr const char* kDrawFileName = "luck_number.txt";

    // `draw` gives a number from 1 to 100; the default is the system's secure random source.
    explicit RolloutGate(QString cacheDir, std::function<int()> draw = {});

    [[nodiscard]] bool isRolloutHit(const QString& installedVersion,
                                    const LatestRelease& release) const;

private:
    [[nodiscard]] std::optional<int> storedDraw(const QString& installedVersion) const;
    [[nodiscard]] int newDraw(const QString& installedVersion) const;

    QString m_cacheDir;
    std::function<int()> m_draw;
};

} // namespace mirt::update

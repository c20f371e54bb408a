#pragma once

#include "commands/chord_platform.h"
#include "commands/logical_key.h"

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

class QKeyEvent;

namespace mirt::commands {

// A parsed chord: the main key and the four modifier flags. `meta` is Command on macOS and
// the Super key elsewhere; `alt` is Option on macOS. Compared and hashed by value.
struct ChordActivator final {
    LogicalKey key = LogicalKey::fromQt(Qt::Key_unknown);
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const ChordActivator&) const = default;

    // The chord a key press forms: left and right modifiers alike, lock keys, the keypad
    // flag and the layout switch ignored. None when the key is not one a chord can name.
    [[nodiscard]] static std::optional<ChordActivator>
    fromKeyEvent(const QKeyEvent& event, ChordPlatform platform = currentChordPlatform());
    // The Qt modifiers this activator stands for on the platform.
    [[nodiscard]] Qt::KeyboardModifiers
    qtModifiers(ChordPlatform platform = currentChordPlatform()) const;

    [[nodiscard]] QString debugText() const;
};

[[nodiscard]] size_t qHash(const ChordActivator& activator, size_t seed = 0) noexcept;

} // namespace mirt::commands

template <> struct std::hash<mirt::commands::ChordActivator> {
    size_t operator()(const mirt::commands::ChordActivator& activator) const noexcept
    {
        return mirt::commands::qHash(activator);
    }
};

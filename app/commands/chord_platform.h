#pragma once

namespace mirt::commands {

// Which keys the chord words name and how chords are shown. On macOS "mod" is Command; on
// every other platform "mod" is Control and "meta"/"cmd" the Super key.
enum class ChordPlatform { other, macOS };

[[nodiscard]] constexpr ChordPlatform currentChordPlatform()
{
#ifdef Q_OS_MACOS
    return ChordPlatform::macOS;
#else
    return ChordPlatform::other;
#endif
}

} // namespace mirt::commands

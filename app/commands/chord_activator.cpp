/*
 * Converts Qt key presses into chord values that can be compared and hashed, and chord flags back
 * into Qt modifiers. fromKeyEvent and qtModifiers apply the same macOS exchange of Control and
 * Meta in opposite directions, so they must change together or a chord would not lead back to the
 * modifiers it came from. A key that LogicalKey cannot represent ends the conversion before any
 * flag is read.
 */
#include "commands/chord_activator.h"

#include <QKeyEvent>

namespace mirt::commands {

std::optional<ChordActivator> ChordActivator::fromKeyEvent(const QKeyEvent& event,
                                                           ChordPlatform platform)
{
    const auto key = LogicalKey::fromKeyEvent(event);
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers mods = event.modifiers();
    ChordActivator activator;
    activator.key = *key;
    // Qt reports Shift+Tab as Key_Backtab, so that key alone counts as Shift even if the modifier
    // flag is missing.
    activator.shift = mods.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    activator.alt = mods.testFlag(Qt::AltModifier);
    // Qt on macOS reports Command as Control and Control as Meta.
    const bool qtControl = mods.testFlag(Qt::ControlModifier);
    const bool qtMeta = mods.testFlag(Qt::MetaModifier);
    activator.control = platform == ChordPlatform::macOS ? qtMeta : qtControl;
    activator.meta = platform == ChordPlatform::macOS ? qtControl : qtMeta;
    return activator;
}

Qt::KeyboardModifiers ChordActivator::qtModifiers(ChordPlatform platform) const
{
    Qt::KeyboardModifiers mods;
    const bool qtControl = platform == ChordPlatform::macOS ? meta : control;
    const bool qtMeta = platform == ChordPlatform::macOS ? control : meta;
    mods.setFlag(Qt::ControlModifier, qtControl);
    mods.setFlag(Qt::MetaModifier, qtMeta);
    mods.setFlag(Qt::ShiftModifier, shift);
    mods.setFlag(Qt::AltModifier, alt);
    return mods;
}

QString ChordActivator::debugText() const
{
    return QStringLiteral("ChordActivator(%1, control: %2, shift: %3, alt: %4, meta: %5)")
        .arg(key.portableLabel())
        .arg(control)
        .arg(shift)
        .arg(alt)
        .arg(meta);
}

size_t qHash(const ChordActivator& activator, size_t seed) noexcept
{
    // The flags fill the four bits freed by shifting the key code, so they never overlap it:
    // control with shift gives 1 | 2 = 3.
    const uint flags = (activator.control ? 1u : 0u) | (activator.shift ? 2u : 0u) |
                       (activator.alt ? 4u : 0u) | (activator.meta ? 8u : 0u);
    return ::qHash((quint64(activator.key.qtKey()) << 4) | flags, seed);
}

} // namespace mirt::commands

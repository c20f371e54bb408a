/*
 * Keeps a map from chords to command intents and runs the intent when a matching key press
 * arrives. The subclass supplies the map and the permission check; this class listens to the
 * bindings and the scopes, rebuilds on either change and dispatches on the palette bus. The map
 * decides whether a press is consumed, while a second check at the moment of running decides
 * whether the command goes out.
 */
#include "commands/command_shortcut_layer.h"

#include "commands/command_palette_bus.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/command_shortcut_scope_snapshot_notifier.h"
#include "platform/logging.h"

#include <QKeyEvent>
#include <QResizeEvent>

MIRT_LOGGING_CATEGORY(lcShortcutLayer, "mirt.commands.CommandShortcutLayer")

namespace mirt::commands {

CommandShortcutLayer::CommandShortcutLayer(platform::ProviderContainer& container,
                                           const QString& name, QWidget* parent)
    : QWidget(parent), m_container(&container)
{
    setObjectName(name);
}

CommandShortcutLayer::~CommandShortcutLayer()
{
    // The children go after this, in QWidget's destructor, and one may still change the scopes
    // heard here (a palette ending its chord recording): the chord map is past rebuilding then.
    m_container = nullptr;
}

// Cannot be called from this class's constructor: rebuild() calls buildChordMap(), which is pure
// virtual until the subclass exists.
void CommandShortcutLayer::connectSources()
{
    auto& bindings = m_container->read(commandShortcutBindingsProvider);
    auto& scopes = m_container->read(commandShortcutScopeSnapshotProvider);
    connect(&bindings, &platform::NotifierBase::changed, this, [this] { rebuild(); });
    connect(&scopes, &platform::NotifierBase::changed, this, [this] { rebuild(); });
    // The signals report only later changes, so the first map is built by hand.
    rebuild();
}

void CommandShortcutLayer::rebuild()
{
    if (!m_container)
        return;
    m_chordMap = buildChordMap(m_container->read(commandShortcutBindingsProvider).bindingsOrEmpty(),
                               m_container->read(commandShortcutScopeSnapshotProvider).state());
}

void CommandShortcutLayer::setChild(QWidget* child)
{
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
    // The layer's size hints are the child's, so a parent layout has to ask for them again.
    updateGeometry();
}

bool CommandShortcutLayer::handleKeyPress(QKeyEvent* event)
{
    if (!m_container)
        return false;
    const auto activator = ChordActivator::fromKeyEvent(*event);
    if (!activator)
        return false;
    const auto found = m_chordMap.constFind(*activator);
    if (found == m_chordMap.constEnd())
        return false;
    // Accepted before running, so a press whose command fails is still consumed.
    event->accept();
    // A copy: dispatching may rebuild the map.
    run(RunCommandIntent(*found));
    return true;
}

void CommandShortcutLayer::run(const RunCommandIntent& intent)
{
    // Bindings and scopes are read afresh, so the check does not rest on the state the map was
    // built from.
    const auto& bindings = m_container->read(commandShortcutBindingsProvider).bindingsOrEmpty();
    const ShortcutScopeSet scopes = m_container->read(commandShortcutScopeSnapshotProvider).state();
    if (!allows(intent, bindings, scopes))
        return;
    try {
        m_container->read(commandPaletteBusProvider)
            .dispatch(CommandExecuteRequest{intent.commandId, {}});
    } catch (...) {
        // An error must not unwind through the event loop.
        platform::Logging::logFailure(
            lcShortcutLayer(), QStringLiteral("Shortcut command failed: ") + intent.commandId,
            std::current_exception());
    }
}

void CommandShortcutLayer::keyPressEvent(QKeyEvent* event)
{
    // Key events arrive already accepted; without ignore() an unmatched press would stop here
    // instead of going on to the parent.
    if (!handleKeyPress(event))
        event->ignore();
}

void CommandShortcutLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the child, so it is resized by hand.
    if (m_child)
        m_child->setGeometry(rect());
}

QSize CommandShortcutLayer::sizeHint() const
{
    // An invalid size tells a layout that there is no preference.
    return m_child ? m_child->sizeHint() : QSize();
}

QSize CommandShortcutLayer::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

} // namespace mirt::commands

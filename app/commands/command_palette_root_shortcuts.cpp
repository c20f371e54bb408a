#include "commands/command_palette_root_shortcuts.h"

#include "commands/command_shortcut_bindings.h"

#include <QKeyEvent>

namespace mirt::commands {

CommandPaletteRootShortcuts::CommandPaletteRootShortcuts(platform::ProviderContainer& container,
                                                         ChildBuilder buildChild, QWidget* parent)
    : CommandShortcutLayer(container, QStringLiteral("CommandPaletteRootShortcuts"), parent)
{
    connectSources();
    if (buildChild)
        setChild(buildChild());
    watchWindow();
}

CommandPaletteRootShortcuts::~CommandPaletteRootShortcuts()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

QHash<ChordActivator, RunCommandIntent>
CommandPaletteRootShortcuts::buildChordMap(const CommandShortcutBindings& bindings,
                                           ShortcutScopeSet activeScopes) const
{
    return bindings.shortcutsForRunCommand([](const QString& id) { return RunCommandIntent{id}; },
                                           activeScopes);
}

bool CommandPaletteRootShortcuts::allows(const RunCommandIntent& intent,
                                         const CommandShortcutBindings& bindings,
                                         ShortcutScopeSet activeScopes) const
{
    return bindings.allowsDispatch(intent.commandId, activeScopes);
}

bool CommandPaletteRootShortcuts::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return CommandShortcutLayer::event(event);
}

void CommandPaletteRootShortcuts::watchWindow()
{
    QWidget* top = window();
    if (top == this)
        top = nullptr;
    if (top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    if (m_window)
        m_window->installEventFilter(this);
}

bool CommandPaletteRootShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // A press reaches the window only when nothing below accepted it: from an overlay, or
    // from the pages after this layer let it pass (then it matches nothing here either).
    // A layer that is not shown (the pages replaced by a failure screen) binds nothing.
    if (watched == m_window && event->type() == QEvent::KeyPress && isVisible()) {
        if (handleKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return CommandShortcutLayer::eventFilter(watched, event);
}

} // namespace mirt::commands

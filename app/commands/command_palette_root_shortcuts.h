#pragma once

#include "commands/command_shortcut_layer.h"

#include <QPointer>
#include <functional>

namespace mirt::commands {

// The application-wide key layer, directly around the routed pages: it binds the chords of
// every command whose scopes are active (all chords while one is being recorded, so that
// bound chords are swallowed) and dispatches only what the active scopes allow. Overlays of
// the modal layer live on the top-level window, outside the pages; presses that bubble out
// of them to the window come here as well, so every overlay lies inside this layer.
class CommandPaletteRootShortcuts final : public CommandShortcutLayer {
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget*()>;

    CommandPaletteRootShortcuts(platform::ProviderContainer& container, ChildBuilder buildChild,
                                QWidget* parent = nullptr);
    ~CommandPaletteRootShortcuts() override;

protected:
    [[nodiscard]] QHash<ChordActivator, RunCommandIntent>
    buildChordMap(const CommandShortcutBindings& bindings,
                  ShortcutScopeSet activeScopes) const override;
    [[nodiscard]] bool allows(const RunCommandIntent& intent,
                              const CommandShortcutBindings& bindings,
                              ShortcutScopeSet activeScopes) const override;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QPointer<QWidget> m_window;
};

} // namespace mirt::commands

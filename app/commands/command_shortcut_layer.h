#pragma once

#include "commands/chord_activator.h"
#include "commands/run_command_intent.h"
#include "commands/shortcut_scope.h"
#include "platform/provider_container.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace mirt::commands {

class CommandShortcutBindings;

// A container that turns key presses bubbling up from its content into command requests on
// the bus. A press that matches its chord map is accepted (even when the action then refuses
// to dispatch); every other press is ignored and travels on. Auto-repeats fire again. The map
// is rebuilt whenever the bindings or the active scopes change.
class CommandShortcutLayer : public QWidget {
    Q_OBJECT
public:
    ~CommandShortcutLayer() override;

    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] const QHash<ChordActivator, RunCommandIntent>& chordMap() const
    {
        return m_chordMap;
    }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    CommandShortcutLayer(platform::ProviderContainer& container, const QString& name,
                         QWidget* parent);

    // Shows `child` filling the layer.
    void setChild(QWidget* child);
    // Starts following the bindings and scopes; called once the subclass is complete.
    void connectSources();
    // Handles a press that reached this layer or the widget it watches; true when matched.
    bool handleKeyPress(QKeyEvent* event);

    [[nodiscard]] virtual QHash<ChordActivator, RunCommandIntent>
    buildChordMap(const CommandShortcutBindings& bindings, ShortcutScopeSet activeScopes) const = 0;
    // Whether the action may dispatch the intent's command now.
    [[nodiscard]] virtual bool allows(const RunCommandIntent& intent,
                                      const CommandShortcutBindings& bindings,
                                      ShortcutScopeSet activeScopes) const = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Null once the container has gone before the layer.
    QPointer<platform::ProviderContainer> m_container;

private:
    void rebuild();
    void run(const RunCommandIntent& intent);

    QPointer<QWidget> m_child;
    QHash<ChordActivator, RunCommandIntent> m_chordMap;
};

} // namespace mirt::commands

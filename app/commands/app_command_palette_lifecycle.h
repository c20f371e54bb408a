#pragma once

#include "commands/command_chord_map.h"
#include "commands/command_handler.h"
#include "commands/command_palette_entry.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace mirt::commands {

// Plugs the application into the command bus for as long as it exists: it registers the
// owner "app", which runs the application commands, and then "note_editor", which hands
// every other request to the editor holding the active-editor slot. It keeps the palette
// source "app" filled with the eight application entries, refreshed a turn after the start,
// each resize, each change of language and each new value of the key bindings. It shows its
// child unchanged.
class AppCommandPaletteLifecycle final : public QWidget {
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget*()>;
    // Runs one application command with the execution context (a live widget).
    using CommandAction = std::function<void(QWidget* context)>;
    using ContextResolver = std::function<QWidget*()>;
    using EnabledTest = std::function<bool()>;

    static constexpr int kWideMinWidth = 600;

    static const QStringList& appCommandIds();
    // The eight entries in registry order for a language, window width, labels and the
    // features' enabled tests (an entry without a test is enabled unless it needs width).
    [[nodiscard]] static QList<CommandPaletteEntry>
    buildEntries(std::optional<platform::LocalizationKind> localization, bool wide,
                 const CommandChordMap& labels, const QHash<QString, EnabledTest>& enabledTests);

    AppCommandPaletteLifecycle(platform::ProviderContainer& container, ChildBuilder buildChild,
                               QWidget* parent = nullptr);
    ~AppCommandPaletteLifecycle() override;

    // The service behind one of the application command ids; commands without one are
    // declined, so the request travels on.
    void setCommandAction(const QString& commandId, CommandAction action);
    // Where commands open dialogs and routes: the root navigator's page while it exists.
    // Without a resolver, or when it gives none, the lifecycle itself.
    void setContextResolver(ContextResolver resolver) { m_resolveContext = std::move(resolver); }
    // When the feature offers the command now (the note list outside the trash, …); read at
    // each refresh. The handler runs the command regardless: the service refuses itself.
    void setEnabledTest(const QString& commandId, EnabledTest test);

    // Registers the entries on a later turn while the lifecycle still exists.
    void scheduleRefreshEntries();
    // Registers the eight entries under "app" now.
    void refreshEntries();

    [[nodiscard]] QWidget* child() const { return m_child; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void attachBus();
    void detach();
    bool onBusRequest(const CommandExecuteRequest& request);
    [[nodiscard]] QWidget* resolveExecutionContext();

    // The container may go first (it is a sibling in the start-up view); then there is
    // nothing left to unregister from.
    QPointer<platform::ProviderContainer> m_container;
    CommandHandler m_appHandler;
    CommandHandler m_editorForwarder;
    QHash<QString, CommandAction> m_actions;
    QHash<QString, EnabledTest> m_enabledTests;
    bool m_refreshScheduled = false;
    ContextResolver m_resolveContext;
    QPointer<QWidget> m_child;
    bool m_mounted = true;
};

} // namespace mirt::commands

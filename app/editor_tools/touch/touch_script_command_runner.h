#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::editor_tools {

class NoteEditorToolbarNotifier;

// Runs the user's script commands from the command panel's Extended tab. Each run is bound to
// the note it started in: once another note is open, its text commands fail back to the
// script instead of editing that note. A result word may ask for a follow-up ("keyboard",
// "command_panel", "extended_command_panel", "cursor_touchpad", "find_replace"); a failure
// shows a 10-second error bar while the row that started it is still shown.
class TouchScriptCommandRunner final {
public:
    static constexpr std::chrono::milliseconds kErrorDuration{10000};

    // Answers one text command of a running script against the open note; throws to fail it.
    using TextCommandHandler = std::function<QCoro::Task<std::optional<QString>>(QString)>;

    // What the script machinery of the commands provides.
    struct Services {
        // Runs one script; its text commands go through the handler; completes with the
        // result text (or none) and throws when the run fails.
        std::function<QCoro::Task<std::optional<QString>>(QString script, TextCommandHandler)> runCommand;
        // The open note's text-command bridge.
        TextCommandHandler handleTextCommand;
        // The id of the open note (none for a note not saved yet).
        std::function<std::optional<QString>()> openNoteId;
    };

    TouchScriptCommandRunner(Services services, NoteEditorToolbarNotifier* notifier,
                             std::function<void()> openFind);
    ~TouchScriptCommandRunner();

    // Starts a run; `context` is the row that started it. Never throws.
    void run(QWidget* context, const QString& script);
    QCoro::Task<void> runJsCommand(QPointer<QWidget> context, QString script);

    // The failure text the user sees.
    [[nodiscard]] static QString failureText(const QString& error);
    [[nodiscard]] static QString noteSwitchedMessage();
    [[nodiscard]] bool isAvailable() const { return bool(m_services.runCommand); }

private:
    void followUp(const QString& result);

    Services m_services;
    QPointer<NoteEditorToolbarNotifier> m_notifier;
    std::function<void()> m_openFind;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools

/*
 * Runs a script as a coroutine, shows a failure in a snack bar and acts on the word the script
 * returns. Text commands are bound to the note that was open at the start and are refused once
 * another is open. The run works on its own copies, and after waiting it touches the runner and
 * the widget only once it has checked that they still exist.
 */
#include "editor_tools/touch/touch_script_command_runner.h"

#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "platform/localized_text.h"
#include "ui_kit/app_snack_bar.h"

#include <stdexcept>

namespace mirt::editor_tools {

namespace {

// A text command refused because its note is no longer the open one.
class NoteSwitchedError final : public std::runtime_error {
public:
    // The message travels as UTF-8 inside the exception and is decoded the same way in
    // runJsCommand().
    NoteSwitchedError() : std::runtime_error(TouchScriptCommandRunner::noteSwitchedMessage().toStdString()) {}
};

} // namespace

TouchScriptCommandRunner::TouchScriptCommandRunner(Services services, NoteEditorToolbarNotifier* notifier,
                                                   std::function<void()> openFind)
    : m_services(std::move(services)), m_notifier(notifier), m_openFind(std::move(openFind))
{}

TouchScriptCommandRunner::~TouchScriptCommandRunner()
{
    *m_alive = false;
}

QString TouchScriptCommandRunner::noteSwitchedMessage()
{
    return QStringLiteral("脚本开始时的笔记已不再打开，未修改当前笔记");
}

QString TouchScriptCommandRunner::failureText(const QString& error)
{
    QString shown = error;
    shown.replace(QStringLiteral("CoreCallException"), QStringLiteral("Error"));
    return platform::localized("Command execution failed: ", "命令执行失败: ") + shown;
}

// The returned task is dropped and nobody awaits it, so runJsCommand() has to handle the script's
// errors itself.
void TouchScriptCommandRunner::run(QWidget* context, const QString& script)
{
    (void)runJsCommand(QPointer<QWidget>(context), script);
}

QCoro::Task<void> TouchScriptCommandRunner::runJsCommand(QPointer<QWidget> context, QString script)
{
    // Everything the run needs is copied: it may outlive the panel and this runner.
    const Services services = m_services;
    const std::weak_ptr<bool> alive = m_alive;
    // Having no open note is a state of its own: such a run keeps working until a note is opened.
    const std::optional<QString> boundNote = services.openNoteId ? services.openNoteId() : std::nullopt;
    TextCommandHandler bound = [services, boundNote](QString command) -> QCoro::Task<std::optional<QString>> {
        // The note is compared at each command and not just once, because it can change while the
        // script is waiting.
        const std::optional<QString> open = services.openNoteId ? services.openNoteId() : std::nullopt;
        if (open != boundNote)
            throw NoteSwitchedError();
        co_return co_await services.handleTextCommand(std::move(command));
    };
    // Success leaves from inside the try block, so the code after it runs only when a handler has
    // filled this.
    QString failure;
    try {
        if (!services.runCommand)
            throw std::runtime_error("script commands are not available");
        const std::optional<QString> result = co_await services.runCommand(std::move(script), bound);
        // followUp() uses members, so it is skipped when the runner is gone; an empty result asks
        // for nothing.
        if (result && alive.lock())
            followUp(*result);
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The widget may have been hidden or destroyed during the run; the failure is then not shown.
    if (!context || !context->isVisible())
        co_return;
    ui_kit::AppSnackBar::show(context->window(), failureText(failure), ui_kit::AppSnackBar::Tint::error,
                              kErrorDuration);
}

void TouchScriptCommandRunner::followUp(const QString& result)
{
    // Case does not matter, so "Keyboard" works like "keyboard"; an unknown word does nothing.
    const QString word = result.toLower();
    // Handled before the notifier is checked, since opening the search needs only m_openFind.
    if (word == u"find_replace") {
        if (m_openFind)
            m_openFind();
        return;
    }
    if (!m_notifier)
        return;
    if (word == u"keyboard")
        m_notifier->showKeyboard();
    else if (word == u"command_panel")
        m_notifier->openCommandPanel();
    else if (word == u"extended_command_panel")
        m_notifier->openExtendedPanel();
    else if (word == u"cursor_touchpad")
        m_notifier->openCursorTouchpad();
}

} // namespace mirt::editor_tools

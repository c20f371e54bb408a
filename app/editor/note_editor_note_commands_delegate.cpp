/*
 * Carries out the commands that concern the open note as a whole and reports the outcome to the
 * user. Delete and restore share one path: checkTarget makes sure the command means the note on
 * screen, the state container does the work, and returnHomeThenToast leaves the editor and
 * announces the result. Preview and PDF export hand the current text to another page. The
 * coroutines hold a weak reference to m_alive, whose flag the destructor clears, and test it after
 * waiting, since the delegate can go while a dialog is open or a request is pending.
 */
#include "editor/note_editor_note_commands_delegate.h"

#include "editor/note_editor_actions.h"
#include "editor/note_editor_notifier.h"
#include "editor/pdf_export_file_name.h"
#include "platform/clock.h"
#include "platform/deferred.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/app_alert_dialog.h"

#include <QDateTime>
#include <QWidget>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcNoteCommands, "mirt.editor.note_commands")

namespace {

// Rethrowing is how the type behind an exception_ptr is reached: standard exceptions give their
// what(), others a fixed text. The pointer must hold an exception, which both callers ensure by
// taking it inside a catch block.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

NoteEditorNoteCommandsDelegate::NoteEditorNoteCommandsDelegate(Services services)
    : m_services(std::move(services))
{}

QCoro::Task<bool> NoteEditorNoteCommandsDelegate::confirmWithDialog(QWidget* context, QString title,
                                                                    QString text,
                                                                    QString confirmLabel)
{
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        context, title, text,
        {{QStringLiteral("cancel"), platform::localized("Cancel", "取消"),
          ui_kit::AppAlertActionStyle::text},
         {QStringLiteral("confirm"), confirmLabel, ui_kit::AppAlertActionStyle::danger}});
    co_return answer == QLatin1String("confirm");
}

bool NoteEditorNoteCommandsDelegate::mounted() const
{
    return m_services.isMounted && m_services.isMounted();
}

std::optional<QString> NoteEditorNoteCommandsDelegate::checkTarget(const QString& noteId) const
{
    // Both ids are compared trimmed, so " n1 " matches a current "n1" and the result is "n1". A
    // blank id on either side ends quietly; the warning below is for two real ids that differ.
    const QString target = noteId.trimmed();
    if (target.isEmpty())
        return std::nullopt;
    const std::optional<QString> current =
        m_services.currentNoteId ? m_services.currentNoteId() : std::nullopt;
    const QString currentId = current ? current->trimmed() : QString();
    if (currentId.isEmpty())
        return std::nullopt;
    if (currentId != target) {
        qCWarning(lcNoteCommands).noquote()
            << "note command for another note" << "targetNoteId:" << target
            << "currentNoteId:" << currentId;
        return std::nullopt;
    }
    return target;
}

void NoteEditorNoteCommandsDelegate::returnHomeThenToast(const QString& message)
{
    if (m_services.goHome)
        m_services.goHome();
    // Taken now: the editor view may be gone when the blank note starts.
    std::function<NoteEditorActions*()> actions = m_services.actions;
    QObject* guard = m_services.noteState;
    // The container is looked up when the deferred block runs, so one that has gone by then gives
    // null and the step is skipped.
    platform::defer(guard, [actions] {
        if (NoteEditorActions* target = actions ? actions() : nullptr)
            [](NoteEditorActions* unlink) -> QCoro::Task<void> {
                // The task is not awaited, so a failure would reach no caller; it is caught and
                // logged here.
                try {
                    co_await unlink->clearEditorUiAfterUnlink();
                } catch (...) {
                    platform::Logging::logFailure(lcNoteCommands(),
                                                  QStringLiteral("start a blank note"),
                                                  std::current_exception());
                }
            }(target);
    });
    // The toast outlives the editor: the timer owns itself until it fires.
    auto toast = m_services.toast;
    // The callback takes copies of the toast function and the message but not this, so it does not
    // depend on the delegate. The shared holder is needed because the callback has to exist before
    // the timer it releases.
    auto holder = std::make_shared<std::unique_ptr<platform::SingleShotTimer>>();
    *holder = m_services.clock->startSingleShot(kToastDelay, [holder, toast, message] {
        if (toast)
            toast(message, false);
        holder->reset();
    });
}

QCoro::Task<void> NoteEditorNoteCommandsDelegate::handleDeleteCommand(QString noteId)
{
    const std::optional<QString> target = checkTarget(noteId);
    if (!target || !m_services.context)
        co_return;
    QWidget* context = m_services.context();
    const auto& detail = m_services.noteState ? m_services.noteState->state().noteDetail
                                               : std::optional<core_bridge::NoteDetail>{};
    // Decided once, before the question, so the wording and the action agree even if the state
    // changes while the dialog is open. A deletedAt of nothing but spaces counts as not deleted.
    const bool permanent =
        detail && detail->deletedAt && !detail->deletedAt->trimmed().isEmpty();
    const QString text =
        permanent ? platform::localized("Are you sure you want to permanently delete 1 note(s)? "
                                        "This action cannot be undone.",
                                        "确定要彻底删除 1 条笔记吗？此操作无法撤销。")
                  : platform::localized("Are you sure you want to delete this note?",
                                        "确定要删除这条笔记吗？");
    const QString title = platform::localized("Delete", "删除");
    const std::weak_ptr<bool> alive = m_alive;
    const auto confirm = m_services.confirm ? m_services.confirm : &confirmWithDialog;
    const bool confirmed = co_await confirm(context, title, text, title);
    const auto live = alive.lock();
    if (!confirmed || !live || !*live)
        co_return;
    try {
        // Asked for after the dialog, because the container may have closed meanwhile. The throw
        // leads to the catch below, so the user gets the failure toast rather than silence.
        NoteEditorActions* actions = m_services.actions ? m_services.actions() : nullptr;
        if (!actions)
            throw std::runtime_error("the note editor is gone");
        co_await actions->deleteAndUnlink(*target, permanent);
        const auto stillLive = alive.lock();
        // The note is deleted by now; if the view went away in the meantime, the user is not sent
        // home and no toast appears.
        if (!stillLive || !*stillLive || !mounted())
            co_return;
        returnHomeThenToast(platform::localized("Note deleted", "笔记已删除"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcNoteCommands).noquote() << "删除笔记失败: " + *target << failureText(failure);
        const auto stillLive = alive.lock();
        // mounted() is not asked here, so a failure is reported even after the user has left the
        // editor view.
        if (stillLive && *stillLive && m_services.toast)
            m_services.toast(platform::localized("Failed to delete note: ", "删除笔记失败: ") +
                                 failureText(failure),
                             true);
    }
}

QCoro::Task<void> NoteEditorNoteCommandsDelegate::handleRestoreCommand(QString noteId)
{
    // Restore asks no question; otherwise it follows the delete path, with the same checks after
    // the wait.
    const std::optional<QString> target = checkTarget(noteId);
    if (!target)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    try {
        NoteEditorActions* actions = m_services.actions ? m_services.actions() : nullptr;
        if (!actions)
            throw std::runtime_error("the note editor is gone");
        co_await actions->restoreAndUnlink(*target);
        const auto live = alive.lock();
        if (!live || !*live || !mounted())
            co_return;
        returnHomeThenToast(platform::localized("Note restored", "笔记已恢复"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcNoteCommands).noquote() << "恢复笔记失败: " + *target << failureText(failure);
        const auto live = alive.lock();
        if (live && *live && m_services.toast)
            m_services.toast(platform::localized("Failed to restore note: ", "恢复笔记失败: ") +
                                 failureText(failure),
                             true);
    }
}

void NoteEditorNoteCommandsDelegate::openPreview()
{
    const QString text = m_services.fullText ? m_services.fullText() : QString();
    if (!mounted() || !m_services.pushPreview)
        return;
    const std::optional<QString> id =
        m_services.currentNoteId ? m_services.currentNoteId() : std::nullopt;
    m_services.pushPreview(notes::NotePreviewArgs{
        .title = m_services.noteState ? m_services.noteState->state().title : QString(),
        .content = text,
        .renderMode = notes::NotePreviewRenderMode::webview,
        .noteId = id,
        .isEditorAttached = false,
        .isFloating = false,
    });
}

void NoteEditorNoteCommandsDelegate::openPdfExport()
{
    const QString text = m_services.fullText ? m_services.fullText() : QString();
    if (!mounted() || !m_services.pushPdfExport || !m_services.clock)
        return;
    // The file name is derived from the local time at this moment, not from the note's title.
    m_services.pushPdfExport(text, pdfExportFileName(m_services.clock->nowLocal()));
}

} // namespace mirt::editor

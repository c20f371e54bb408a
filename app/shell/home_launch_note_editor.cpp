/*
 * Carries the launch sequence's requests to the holders in the provider container. Each method
 * looks its provider up at the time of the call, so no editor state is cached here, and the
 * container must outlive this object. Loading, clearing and starting blank wait for the session
 * manager or the editor; the others act on holder state at once.
 */
#include "shell/home_launch_note_editor.h"

#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_providers.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/provider_container.h"

namespace mirt::shell {

HomeLaunchNoteEditor::HomeLaunchNoteEditor(platform::ProviderContainer& container)
    : m_container(container)
{}

QCoro::Task<std::optional<HomeLaunchSession>> HomeLaunchNoteEditor::loadLastSession()
{
    const std::optional<editor::LastEditorSession> session =
        co_await m_container.read(editor::lastEditorSessionManagerProvider).load();
    // No stored session stays distinct from a stored one that doesn't ask to be resumed.
    if (!session)
        co_return std::nullopt;
    co_return HomeLaunchSession{session->noteId, session->resumeOnLaunch};
}

QCoro::Task<void> HomeLaunchNoteEditor::clearLastSession()
{
    co_await m_container.read(editor::lastEditorSessionManagerProvider).clear();
}

QCoro::Task<void> HomeLaunchNoteEditor::startBlankNoteSession()
{
    co_await m_container.read(editor::noteEditorProvider).startBlankNoteSession();
}

bool HomeLaunchNoteEditor::isExplicitBlankSession() const
{
    return m_container.read(editor::noteEditorExplicitBlankSessionProvider).state();
}

void HomeLaunchNoteEditor::disableExplicitBlankSession()
{
    m_container.read(editor::noteEditorExplicitBlankSessionProvider).disable();
}

bool HomeLaunchNoteEditor::hasErrorWithoutOpenNote() const
{
    // An error shown beside a loaded note doesn't count: with both error and noteDetail set the
    // result is false.
    const auto& state = m_container.read(editor::noteEditorProvider).state();
    return state.error.has_value() && !state.noteDetail.has_value();
}

std::optional<QString> HomeLaunchNoteEditor::openedNoteId() const
{
    return m_container.read(notes::openedNoteIdProvider).state();
}

void HomeLaunchNoteEditor::setOpenedNoteId(const QString& noteId)
{
    m_container.read(notes::openedNoteIdProvider).set(noteId);
}

} // namespace mirt::shell

/*
 * Answers the launch sequence with no editor behind it: there is no session to load or clear, and
 * the opened note id is read from and written to a borrowed holder that must outlive this object.
 */
#include "shell/home_launch_editor_stand_in.h"

#include "notes/opened_note_id_notifier.h"

namespace mirt::shell {

HomeLaunchEditorStandIn::HomeLaunchEditorStandIn(notes::OpenedNoteIdNotifier& openedNote)
    : m_openedNote(openedNote)
{}

QCoro::Task<std::optional<HomeLaunchSession>> HomeLaunchEditorStandIn::loadLastSession()
{
    co_return std::nullopt;
}

QCoro::Task<void> HomeLaunchEditorStandIn::clearLastSession()
{
    co_return;
}

QCoro::Task<void> HomeLaunchEditorStandIn::startBlankNoteSession()
{
    // Starting blank here just means that no note id is open.
    m_openedNote.set(std::nullopt);
    co_return;
}

std::optional<QString> HomeLaunchEditorStandIn::openedNoteId() const
{
    return m_openedNote.state();
}

void HomeLaunchEditorStandIn::setOpenedNoteId(const QString& noteId)
{
    m_openedNote.set(noteId);
}

} // namespace mirt::shell

/*
 * Forwards the requests of the new-note action to the connected callbacks, and writes an info line
 * instead while a callback is empty.
 */
#include "spaces/create_app_note_links.h"

#include "platform/logging.h"

namespace mirt::spaces {

namespace {

MIRT_LOGGING_CATEGORY(lcCreateAppNoteLinks, "mirt.spaces.CreateAppNoteLinks")

} // namespace

QCoro::Task<void> CreateAppNoteLinks::startBlankNoteSession()
{
    if (m_start) {
        // Awaited, not just started, so the caller goes on after the session's task has ended and
        // receives its exceptions.
        co_await m_start();
        co_return;
    }
    // Stand-in until the note editor is connected.
    qCInfo(lcCreateAppNoteLinks) << "startBlankNoteSession: no note editor is connected";
}

void CreateAppNoteLinks::goToRoute(const QString& location)
{
    if (m_go)
        m_go(location);
    else
        qCInfo(lcCreateAppNoteLinks).noquote() << "goToRoute: no router is connected:" << location;
}

} // namespace mirt::spaces

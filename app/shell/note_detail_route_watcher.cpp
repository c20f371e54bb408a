/*
 * Compares the router's stack with one note's route after each change and calls back once, the
 * first time no entry matches.
 */
#include "shell/note_detail_route_watcher.h"

#include "shell/app_router.h"

namespace mirt::shell {

NoteDetailRouteWatcher::NoteDetailRouteWatcher(AppRouter& router, std::optional<QString> noteId,
                                               std::function<void()> onLeft, QObject* parent)
    : QObject(parent), m_router(&router), m_noteId(std::move(noteId)), m_onLeft(std::move(onLeft))
{
    m_connection = connect(&router, &AppRouter::stackChanged, &router, [this] { onStackChanged(); });
}

NoteDetailRouteWatcher::~NoteDetailRouteWatcher()
{
    // The router is the connection's context, so it would otherwise keep calling into a deleted
    // watcher.
    disconnect(m_connection);
}

void NoteDetailRouteWatcher::onStackChanged()
{
    if (m_left || !m_router)
        return;
    for (const RouteMatch& match : m_router->stack()) {
        if (match.name != QLatin1String("noteDetail"))
            continue;
        const QString id = match.pathParameters.value(QStringLiteral("noteId"));
        if ((m_noteId && id == *m_noteId) || (!m_noteId && id == QLatin1String("new")))
            return;
    }
    // Marked and disconnected before the callback, which may change the stack again; hasLeft() is
    // already true inside it.
    m_left = true;
    disconnect(m_connection);
    if (m_onLeft)
        m_onLeft();
}

} // namespace mirt::shell

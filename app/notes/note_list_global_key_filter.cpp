/*
 * Installs itself as an event filter on the application object and offers key presses to a
 * callback; a true answer stops the event there.
 */
#include "notes/note_list_global_key_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace mirt::notes {

NoteListGlobalKeyFilter::NoteListGlobalKeyFilter(
    std::function<bool(QObject*, const QKeyEvent&)> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

NoteListGlobalKeyFilter::~NoteListGlobalKeyFilter()
{
    // The application object may already be gone at shutdown.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool NoteListGlobalKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_handler &&
        m_handler(watched, *static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mirt::notes

#pragma once

#include "platform/provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace mirt::spaces {

// What "new note" needs of layers above the spaces: the embedded note editor, which saves the
// open note and starts an empty one, and the router. The composition root connects both; tests
// connect their own.
class CreateAppNoteLinks final : public QObject {
    Q_OBJECT
public:
    using StartBlankNoteSession = std::function<QCoro::Task<void>()>;
    using GoToRoute = std::function<void(const QString& location)>;

    CreateAppNoteLinks() = default;

    void connectNoteEditor(StartBlankNoteSession start) { m_start = std::move(start); }
    void connectRouter(GoToRoute go) { m_go = std::move(go); }

    // The editor's blank note session; until an editor is connected, a stand-in that only
    // reports that there is none.
    QCoro::Task<void> startBlankNoteSession();
    // Goes to `location`; nothing without a router.
    void goToRoute(const QString& location);

private:
    StartBlankNoteSession m_start;
    GoToRoute m_go;
};

inline const platform::Provider<CreateAppNoteLinks> createAppNoteLinksProvider{
    "createAppNoteLinksProvider"};

} // namespace mirt::spaces

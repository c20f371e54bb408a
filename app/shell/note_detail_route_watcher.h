#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace mirt::shell {

class AppRouter;

// Tells the narrow note page once its route has left the router's stack, whatever removed it
// (the back arrow, a navigation elsewhere, the layout switching to wide). Watched through the
// router: the page may be gone by the time the router tells its views that the stack changed.
class NoteDetailRouteWatcher final : public QObject {
    Q_OBJECT
public:
    // `noteId` none: the route "note/new".
    NoteDetailRouteWatcher(AppRouter& router, std::optional<QString> noteId,
                           std::function<void()> onLeft, QObject* parent = nullptr);
    ~NoteDetailRouteWatcher() override;

    [[nodiscard]] bool hasLeft() const { return m_left; }

private:
    void onStackChanged();

    QPointer<AppRouter> m_router;
    std::optional<QString> m_noteId;
    std::function<void()> m_onLeft;
    QMetaObject::Connection m_connection;
    bool m_left = false;
};

} // namespace mirt::shell

/*
 * Shows a note's name under a back bar and keeps the opened-note id in step with the page's route.
 * The constructor opens the note and subscribes to the router; the first stack change that no
 * longer contains the route then decides, by window width, between handing the note to the wide
 * layout and leaving it. That decision is made once per page.
 */
#include "shell/note_detail_placeholder_page.h"

#include "notes/opened_note_id_notifier.h"
#include "platform/provider_container.h"
#include "shell/app_router.h"
#include "shell/app_routes.h"
#include "shell/layout_handoff_restore_tick_notifier.h"
#include "shell/plain_message_page.h"
#include "ui_kit/route_page_app_bar.h"

#include <QVBoxLayout>

namespace mirt::shell {

NoteDetailPlaceholderPage::NoteDetailPlaceholderPage(platform::ProviderContainer& container,
                                                     AppRouter& router,
                                                     std::optional<QString> noteId,
                                                     QString openSource, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(&router), m_noteId(std::move(noteId)),
      m_openSource(std::move(openSource))
{
    setObjectName(QStringLiteral("NoteDetailPlaceholderPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ui_kit::RoutePageAppBarOptions options;
    QPointer<AppRouter> routerGuard(&router);
    options.onBack = [routerGuard] {
        if (routerGuard && routerGuard->canPop())
            routerGuard->pop();
    };
    column->addWidget(ui_kit::buildRoutePageAppBar(this, QString(), std::move(options)));
    column->addWidget(m_noteId ? new PlainMessagePage(QStringLiteral("Note %1").arg(*m_noteId),
                                                      QStringLiteral("笔记 %1").arg(*m_noteId))
                               : new PlainMessagePage(QStringLiteral("New note"),
                                                      QStringLiteral("新建笔记")),
                      1);

    // A page for a new note has no id yet and leaves the opened note as it was.
    if (m_noteId)
        container.read(notes::openedNoteIdProvider).set(*m_noteId);
    // Watched through the router, not this page: the page may be gone by the time the router
    // tells its views that the stack changed.
    m_stackConnection = connect(&router, &AppRouter::stackChanged, &router,
                                [this] { onStackChanged(); });
}

NoteDetailPlaceholderPage::~NoteDetailPlaceholderPage()
{
    // The connection's context is the router, so Qt doesn't drop it when the page dies; without
    // this the lambda would run on a destroyed page.
    disconnect(m_stackConnection);
}

void NoteDetailPlaceholderPage::onStackChanged()
{
    if (m_closed || !m_router)
        return;
    for (const RouteMatch& match : m_router->stack()) {
        if (match.name != QLatin1String("noteDetail"))
            continue;
        const QString id = match.pathParameters.value(QStringLiteral("noteId"));
        // A page without a note matches the path id "new"; one for note "a1" matches "a1" alone,
        // so moving to "a2" counts as closing.
        if ((m_noteId && id == *m_noteId) || (!m_noteId && id == QLatin1String("new")))
            return;
    }
    // Set before the providers are touched, so that a stack change they set off can't run the
    // decision twice.
    m_closed = true;
    disconnect(m_stackConnection);
    auto& opened = m_container.read(notes::openedNoteIdProvider);
    // An id of nothing but spaces counts as no open note.
    const bool noteOpen = opened.state() && !opened.state()->trimmed().isEmpty();
    // The page may already be out of its stack: the root navigator's window is the one that
    // was resized.
    QWidget* navigator = appRootNavigatorKey().currentWidget();
    const QWidget* shownIn = navigator != nullptr ? navigator->window() : window();
    // At 800 px with a note open the id stays and the tick fires; at 500 px the id is cleared,
    // provided it is still this page's note.
    if (shownIn->width() >= kWideWidth && noteOpen) {
        m_container.read(layoutHandoffRestoreTickProvider).trigger();
        return;
    }
    // Closed on a narrow window: the note is left.
    if (m_noteId && opened.state() == m_noteId)
        opened.set(std::nullopt);
}

} // namespace mirt::shell

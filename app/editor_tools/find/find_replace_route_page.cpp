/*
 * Lays a FindReplaceScreen over its whole window and keeps the caller's coroutine waiting until
 * that page is gone. show() builds the page, whose constructor also displays it, and then waits
 * for popped or for the page's destruction. The screen's pop callback, the Escape and Back keys
 * and the mouse's back button meet in pop(), which lets the screen hand over its session before
 * the page hides, reports and schedules its deletion. Until then the page filters its window's
 * events to keep the window's size.
 */
#include "editor_tools/find/find_replace_route_page.h"

#include "editor_tools/find/find_replace_screen.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "ui_kit/modal_completion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace mirt::editor_tools {

namespace {
bool gFindPageAnimations = true;
}

void FindReplaceRoutePage::setAnimationsEnabled(bool enabled)
{
    gFindPageAnimations = enabled;
}

QCoro::Task<void> FindReplaceRoutePage::show(FindReplaceOpenRequest request)
{
    if (request.context == nullptr)
        co_return;
    platform::PreferencesStore* preferences =
        request.ref ? &request.ref->read(platform::preferencesStoreProvider) : nullptr;
    QWidget* window = request.context->window();
    auto* page = new FindReplaceRoutePage(request, preferences, window);
    ui_kit::ModalCompletion completion;
    QObject::connect(page, &FindReplaceRoutePage::popped, &completion,
                     [&completion] { completion.finish(); });
    // A window that is destroyed takes the page with it without pop() running; this second signal
    // ends the wait in that case.
    QObject::connect(page, &QObject::destroyed, &completion, [&completion] { completion.finish(); });
    co_await completion.wait();
}

FindReplaceRoutePage::FindReplaceRoutePage(const FindReplaceOpenRequest& request,
                                           platform::PreferencesStore* preferences, QWidget* window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("find-replace-page"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_screen = new FindReplaceScreen(
        FindReplaceScreen::Config{
            .adapter = request.adapter,
            .isEditorAlive = request.isEditorAlive,
            .readOnly = request.readOnly,
            .initialQuery = request.initialQuery,
            .onMatchSelected = request.onMatchSelected,
            .onSessionChanged = request.onSessionChanged,
            .searchIndicator = request.searchIndicator,
            .presentation = FindReplacePresentation::route,
            .preferences = preferences,
            .pop = [this] { pop(); },
        },
        this);
    column->addWidget(m_screen);
    window->installEventFilter(this);
    const QRect area = window->rect();
    setGeometry(area);
    raise();
    QWidget::show();
    if (gFindPageAnimations) {
        // The page already covers the window when the slide starts, so only its position moves: in
        // a window 500 wide x runs from 500 to 0.
        auto* slide = new QPropertyAnimation(this, "pos", this);
        slide->setDuration(kSlideMs);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(area.width(), 0));
        slide->setEndValue(QPoint(0, 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void FindReplaceRoutePage::pop()
{
    if (m_popping)
        return;
    // Set before the screen is called, so a nested or repeated request to go back stops at the
    // check above.
    m_popping = true;
    // Runs while the page and its fields still exist, because the screen reads its query and
    // matches here.
    m_screen->handlePopped();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    emit popped();
    // Deletion waits for the event loop, since pop() may have been called from a handler of this
    // page or of a button inside it.
    deleteLater();
}

bool FindReplaceRoutePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FindReplaceRoutePage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindReplaceRoutePage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        pop();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace mirt::editor_tools

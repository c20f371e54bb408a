/*
 * Runs the home screen's start-up steps in order, through optional callbacks and a borrowed editor
 * and router. Two flags let repeated runs skip consent and the launch actions, and a guarded
 * pointer to the screen is checked again after waits. A pending create-note action takes the place
 * of restoring the session; otherwise the window width decides between the wide editor and a
 * route. Failures after consent are logged, and one while restoring also clears the stored
 * session.
 */
#include "shell/home_launch_sequence.h"

#include "platform/logging.h"
#include "shell/app_router.h"
#include "shell/home_launch_editor.h"

MIRT_LOGGING_CATEGORY(lcHomeLaunch, "mirt.shell.home_launch")

namespace mirt::shell {

namespace {

// Call this from inside a catch block: it describes the exception being handled at that moment.
void logLaunchFailure(QtMsgType level, const QString& message)
{
    const QString text = platform::Logging::formatFailure(
        message, platform::Logging::describe(std::current_exception()),
        platform::Logging::captureStackTrace());
    if (level == QtWarningMsg)
        qCWarning(lcHomeLaunch).noquote() << text;
    else
        qCCritical(lcHomeLaunch).noquote() << text;
}

} // namespace

HomeLaunchSequence::HomeLaunchSequence(Services services) : m_services(std::move(services))
{
    if (!m_services.windowWidth)
        m_services.windowWidth = [](QWidget* screen) { return double(screen->window()->width()); };
}

QCoro::Task<void> HomeLaunchSequence::run(QWidget* screenWidget)
{
    QPointer<QWidget> screen(screenWidget);
    // The flag is set before the wait, so a run that starts meanwhile doesn't ask for consent
    // again.
    if (!m_consentChecked) {
        m_consentChecked = true;
        if (m_services.ensureConsent)
            co_await m_services.ensureConsent(screen);
    }
    // If the screen went away during consent, the launch actions stay unmarked and a later run can
    // still do them.
    if (!screen)
        co_return;
    if (m_services.scheduleColdStartCheck)
        m_services.scheduleColdStartCheck();
    if (m_launchActionsDone)
        co_return;
    m_launchActionsDone = true;

    try {
        if (m_services.prepareQuickActions)
            co_await m_services.prepareQuickActions();
    } catch (...) {
        logLaunchFailure(QtWarningMsg, QStringLiteral("Preparing the quick action failed: "));
    }
    if (!screen)
        co_return;
    if (m_services.consumeCreateNotePending && m_services.consumeCreateNotePending()) {
        try {
            if (m_services.createNote)
                co_await m_services.createNote(screen);
        } catch (...) {
            logLaunchFailure(QtCriticalMsg,
                             QStringLiteral("Creating a note from the quick action failed: "));
        }
        // Restoring is skipped even when creating the note failed, because the user asked for a
        // new note.
        co_return;
    }
    co_await restoreLastSession(screen);
}

QCoro::Task<void> HomeLaunchSequence::restoreLastSession(QPointer<QWidget> screen)
{
    HomeLaunchEditor* editor = m_services.editor;
    if (editor == nullptr)
        co_return;
    bool failed = false;
    try {
        const std::optional<HomeLaunchSession> session = co_await editor->loadLastSession();
        if (!screen)
            co_return;
        const bool resumes = session && session->resumes();
        // A width of exactly 600 counts as wide; 599 takes the narrow path.
        const bool wide = m_services.windowWidth(screen) >= kWideWidth;
        if (wide) {
            if (!resumes) {
                if (!editor->isExplicitBlankSession())
                    co_await editor->startBlankNoteSession();
            } else if (editor->hasErrorWithoutOpenNote()) {
                if (!editor->isExplicitBlankSession())
                    co_await editor->startBlankNoteSession();
            } else {
                // resumes() has already checked that noteId is set, so it can be dereferenced
                // here.
                if (editor->openedNoteId() != session->noteId)
                    editor->setOpenedNoteId(*session->noteId);
                editor->disableExplicitBlankSession();
                if (m_services.restoreInWideEditor)
                    m_services.restoreInWideEditor(*session->noteId);
            }
        } else if (resumes && m_services.router != nullptr) {
            AppRouter& router = *m_services.router;
            if (router.canPop())
                router.go(QStringLiteral("/"));
            router.go(QStringLiteral("/note/") + *session->noteId, kRestoreSource);
        }
    } catch (...) {
        logLaunchFailure(QtCriticalMsg,
                         QStringLiteral("Restoring the last editor session failed: "));
        // C++ doesn't allow co_await in a catch handler, so the flag carries the failure out to
        // the clean-up below.
        failed = true;
    }
    if (failed) {
        try {
            co_await editor->clearLastSession();
        } catch (...) {
            logLaunchFailure(QtCriticalMsg,
                             QStringLiteral("Clearing the last editor session failed: "));
        }
    }
}

} // namespace mirt::shell

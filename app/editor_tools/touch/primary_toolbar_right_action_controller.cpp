/*
 * Chooses between copy, paste and undo from the selection, the clipboard and the history of the
 * open note. The event methods mostly update flags; resolveAction() weighs them, and syncUi()
 * stores the outcome and emits changed(). So action() follows an edit, a paste or a return to the
 * app only once syncUi() runs again, while a session start resets it to undo directly. Clipboard
 * readings arrive through callbacks that may come late, and a generation counter drops those
 * overtaken by a newer one.
 */
#include "editor_tools/touch/primary_toolbar_right_action_controller.h"

#include "editor_tools/templates/template_session_manager.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mirt::editor_tools {

PrimaryToolbarRightActionController::PrimaryToolbarRightActionController(ClipboardReader reader,
                                                                         QObject* parent)
    : platform::NotifierBase(parent),
      m_reader(reader ? std::move(reader) : systemClipboardReader())
{}

PrimaryToolbarRightActionController::~PrimaryToolbarRightActionController()
{
    *m_alive = false;
}

PrimaryToolbarRightActionController::ClipboardReader
PrimaryToolbarRightActionController::systemClipboardReader()
{
    return [](std::function<void(Fingerprint)> done) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        done(clipboard != nullptr ? ClipboardFingerprint::fromMimeData(clipboard->mimeData())
                                  : std::nullopt);
    };
}

void PrimaryToolbarRightActionController::read(std::function<void(Fingerprint)> done)
{
    // Only the latest reading counts: readings may complete in any order.
    const quint64 generation = ++m_generation;
    const std::weak_ptr<bool> alive = m_alive;
    m_reader([this, alive, generation, done = std::move(done)](Fingerprint print) {
        // The weak pointer expires with the controller, which holds the only strong one. It is
        // tested first because reading m_generation already needs a living object.
        if (alive.lock() && generation == m_generation)
            done(std::move(print));
    });
}

void PrimaryToolbarRightActionController::refreshClipboard()
{
    read([this](Fingerprint print) {
        // An unreadable clipboard counts as not pasteable.
        const bool pasteable = print && print->isPasteable();
        if (pasteable == m_clipboardPasteable)
            return;
        m_clipboardPasteable = pasteable;
        emit changed();
    });
}

void PrimaryToolbarRightActionController::onNoteSessionStart(const QString& text)
{
    m_baselineText = text;
    m_currentText = text;
    m_sessionPasteEligible = true;
    m_sessionEdited = false;
    m_resumePasteEligible = false;
    m_firstFocusSeen = false;
    m_resumeText.reset();
    m_action = PrimaryToolbarRightAction::undo;
    m_canUndo = false;
    // The system reader calls back before this returns and may emit changed(), so the session's
    // fields are reset first.
    refreshClipboard();
    emit changed();
}

void PrimaryToolbarRightActionController::onFirstFocusInSession()
{
    if (m_firstFocusSeen)
        return;
    m_firstFocusSeen = true;
    // A note edited before its first focus gets no paste offer again.
    if (m_sessionEdited)
        return;
    m_sessionPasteEligible = true;
    refreshClipboard();
    emit changed();
}

// Sends no signal: the changed flags take effect at the next syncUi().
void PrimaryToolbarRightActionController::onContentTextChanged(const QString& text)
{
    if (text == m_currentText)
        return;
    m_currentText = text;
    // The first difference from the opening text ends the offer for the whole session. Typing "c"
    // after "ab" and deleting it restores the text, but m_sessionEdited stays set.
    if (m_sessionPasteEligible && text != m_baselineText) {
        m_sessionPasteEligible = false;
        m_sessionEdited = true;
    }
    // The offer made on return to the app is judged by the text at that moment, not by the text
    // the note opened with.
    if (m_resumePasteEligible && m_resumeText && text != *m_resumeText) {
        m_resumePasteEligible = false;
        m_resumeText.reset();
    }
}

void PrimaryToolbarRightActionController::syncUi(bool canUndo, const engine::TextSelection& selection)
{
    const PrimaryToolbarRightAction next = resolveAction(selection);
    if (next == m_action && canUndo == m_canUndo)
        return;
    m_action = next;
    m_canUndo = canUndo;
    emit changed();
}

PrimaryToolbarRightAction
PrimaryToolbarRightActionController::resolveAction(const engine::TextSelection& selection) const
{
    // A negative offset counts as no selection.
    const bool valid = selection.baseOffset >= 0 && selection.extentOffset >= 0;
    // A selection that is exactly one template placeholder does not offer copy; it falls through
    // to paste or undo.
    if (valid && !selection.isCollapsed() &&
        !selectionBoundedByTemplateAnchors(m_currentText, selection))
        return PrimaryToolbarRightAction::copy;
    const bool sessionOffer =
        m_sessionPasteEligible && !m_sessionEdited && m_currentText == m_baselineText;
    if (m_clipboardPasteable && (m_resumePasteEligible || sessionOffer))
        return PrimaryToolbarRightAction::paste;
    return PrimaryToolbarRightAction::undo;
}

// Counts the paste as an edit at once, without waiting for the text change, so both paste offers
// end here.
void PrimaryToolbarRightActionController::onRightPasteExecuted()
{
    m_sessionPasteEligible = false;
    m_sessionEdited = true;
    m_resumePasteEligible = false;
    m_resumeText.reset();
    emit changed();
}

void PrimaryToolbarRightActionController::onAppLifecycleState(Qt::ApplicationState state)
{
    const bool leaving = state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended ||
                         state == Qt::ApplicationHidden;
    // Inactive still counts as foreground, and so does having no earlier state. Going from active
    // to inactive to suspended therefore reads the clipboard twice, while going from hidden to
    // suspended does not read it again.
    const bool wasForeground = !m_lastLifecycleState ||
                               *m_lastLifecycleState == Qt::ApplicationActive ||
                               *m_lastLifecycleState == Qt::ApplicationInactive;
    if (leaving && wasForeground)
        read([this](Fingerprint print) { m_backgroundFingerprint = std::move(print); });
    if (state == Qt::ApplicationActive) {
        read([this](Fingerprint print) {
            m_clipboardPasteable = print && print->isPasteable();
            // Paste is offered only if both readings exist and the new one is pasteable and
            // differs from the one taken on leaving. Without a background reading there is nothing
            // to compare, so no offer is made.
            if (print && m_backgroundFingerprint && print->isPasteable() &&
                !print->isSameAs(m_backgroundFingerprint)) {
                m_resumePasteEligible = true;
                m_resumeText = m_currentText;
            } else {
                m_resumePasteEligible = false;
                m_resumeText.reset();
            }
            emit changed();
        });
    }
    m_lastLifecycleState = state;
}

bool PrimaryToolbarRightActionController::selectionBoundedByTemplateAnchors(
    const QString& text, const engine::TextSelection& selection)
{
    if (selection.isCollapsed())
        return false;
    return TemplateSessionManager::isCompletePlaceholderSpan(text, selection.start(), selection.end());
}

} // namespace mirt::editor_tools

/*
 * Keeps the last editor session in the preferences store, under a key of its own for each
 * documents root. load, setLastEditor and clear work on the key that preferenceKey gives at that
 * moment; adoptSharedSession moves a session from the plain shared key to the root's own key.
 * Store failures are logged and not passed on, so callers see a failed read as no session.
 */
#include "editor/last_editor_session_manager.h"

#include "platform/config_paths.h"
#include "platform/logging.h"
#include "platform/preferences_store.h"

#include <QCryptographicHash>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcLastSession, "mirt.editor.last_session")


QString LastEditorSessionManager::preferenceKeyFor(const QString& documentsRoot)
{
    // The key depends on the folder key rather than the path as written, and on the first 16 hex
    // digits of its digest, that is 8 bytes. Changing either would leave sessions already stored
    // under the old key unfound.
    const QString root = platform::ConfigPaths::folderKey(documentsRoot);
    // A short digest keeps the key a plain preference name whatever the root's path holds.
    return QString::fromLatin1(kPreferenceKey) + QLatin1Char('_') +
           QString::fromLatin1(
               QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha256)
                   .toHex()
                   .left(16));
}

QString LastEditorSessionManager::preferenceKey() const
{
    // The root is asked for on each call, so the key follows a change of root. Without a root
    // provider the shared key itself is used.
    return m_documentsRoot ? preferenceKeyFor(m_documentsRoot())
                           : QString::fromLatin1(kPreferenceKey);
}

QCoro::Task<std::optional<LastEditorSession>> LastEditorSessionManager::load() const
{
    try {
        const std::optional<QString> text = m_store->getString(preferenceKey());
        if (!text) {
            co_return std::nullopt;
        }
        std::optional<LastEditorSession> session = LastEditorSession::fromJsonText(*text);
        // A blank value is treated as no session without a warning; only text that fails to parse
        // is logged.
        if (!session && !text->trimmed().isEmpty()) {
            qCWarning(lcLastSession).noquote() << "unreadable last editor session:" << *text;
        }
        co_return session;
    } catch (...) {
        platform::Logging::logFailure(lcLastSession(),
                                      QStringLiteral("Reading the last editor session failed"),
                                      std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<void> LastEditorSessionManager::setLastEditor(std::optional<QString> noteId) const
{
    LastEditorSession session;
    // A missing or blank id is stored as a session with a null noteId, which replaces the earlier
    // one; the entry itself stays, unlike after clear().
    if (noteId && !noteId->trimmed().isEmpty()) {
        session.noteId = *noteId;
    }
    try {
        m_store->setString(preferenceKey(), session.toJsonText());
    } catch (...) {
        platform::Logging::logFailure(lcLastSession(),
                                      QStringLiteral("Saving the last editor session failed"),
                                      std::current_exception());
    }
    co_return;
}

QCoro::Task<void> LastEditorSessionManager::clear() const
{
    try {
        m_store->remove(preferenceKey());
    } catch (...) {
        platform::Logging::logFailure(lcLastSession(),
                                      QStringLiteral("Clearing the last editor session failed"),
                                      std::current_exception());
    }
    co_return;
}

// Takes the callback by value so that it stays alive in the coroutine's frame while its task is
// awaited.
QCoro::Task<void> LastEditorSessionManager::adoptSharedSession(
    std::function<QCoro::Task<bool>(QString noteId)> holdsNote) const
{
    // Without a root provider the own key is the shared key, and the removal at the end would
    // delete the session in use.
    if (!m_documentsRoot) {
        co_return;
    }
    const QString shared = QString::fromLatin1(kPreferenceKey);
    std::optional<QString> text;
    try {
        text = m_store->getString(shared);
    } catch (...) {
        platform::Logging::logFailure(lcLastSession(),
                                      QStringLiteral("Reading the shared editor session failed"),
                                      std::current_exception());
        co_return;
    }
    if (!text) {
        co_return;
    }
    const std::optional<LastEditorSession> session = LastEditorSession::fromJsonText(*text);
    // An unreadable session or one without a note yields an empty id. The callback is then not
    // asked, and the shared entry is simply removed below.
    const QString noteId = session ? session->noteId.value_or(QString()).trimmed() : QString();
    bool ours = false;
    if (!noteId.isEmpty()) {
        try {
            // If the callback throws, ours stays false, and the shared entry is kept just as when
            // the note is not held here.
            ours = co_await holdsNote(noteId);
        } catch (...) {
            qCInfo(lcLastSession).noquote()
                << "shared editor session left for its own documents root:"
                << platform::Logging::describe(std::current_exception());
        }
        if (!ours) {
            co_return;
        }
    }
    try {
        // A session already stored for this root wins, and the shared one is dropped. The copy is
        // written before the removal, so if writing throws, the shared entry is still there. ours
        // implies that session holds a value, which makes the dereference valid.
        if (const QString own = preferenceKey(); ours && !m_store->contains(own)) {
            m_store->setString(own, session->toJsonText());
        }
        m_store->remove(shared);
    } catch (...) {
        platform::Logging::logFailure(lcLastSession(),
                                      QStringLiteral("Taking over the shared editor session failed"),
                                      std::current_exception());
    }
}

} // namespace mirt::editor

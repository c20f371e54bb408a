#include "editor/last_editor_session_manager.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcLastSession, "mirt.editor.last_session")

QCoro::Task<std::optional<LastEditorSession>> LastEditorSessionManager::load() const
{
    try {
        const std::optional<QString> text =
            m_store->getString(QString::fromLatin1(kPreferenceKey));
        if (!text) {
            co_return std::nullopt;
        }
        std::optional<LastEditorSession> session = LastEditorSession::fromJsonText(*text);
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
    if (noteId && !noteId->trimmed().isEmpty()) {
        session.noteId = *noteId;
    }
    try {
        m_store->setString(QString::fromLatin1(kPreferenceKey), session.toJsonText());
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
        m_store->remove(QString::fromLatin1(kPreferenceKey));
    } catch (...) {
        platform::Logging::logFailure(lcLastSession(),
                                      QStringLiteral("Clearing the last editor session failed"),
                                      std::current_exception());
    }
    co_return;
}

} // namespace mirt::editor

#pragma once

#include "editor/last_editor_session.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::editor {

// Reads and writes the last editor session in the preference store: one value per documents
// root, since roots share the store and a note id means nothing in another root. Holds no
// state of its own; no operation ever fails towards its caller (store and decoding failures
// are logged).
class LastEditorSessionManager final {
public:
    // The one value that every documents root shared before sessions were kept per root; also
    // the value of a manager given no root.
    static constexpr const char* kPreferenceKey = "last_editor_session_v1";

    // The shared value.
    explicit LastEditorSessionManager(platform::PreferencesStore& store) : m_store(&store) {}
    // The session of the documents root that `documentsRoot` names when asked; a root that
    // cannot be had fails the operation (logged), as a failing store does.
    LastEditorSessionManager(platform::PreferencesStore& store,
                             std::function<QString()> documentsRoot)
        : m_store(&store), m_documentsRoot(std::move(documentsRoot))
    {}
    LastEditorSessionManager(platform::PreferencesStore& store, const QString& documentsRoot)
        : LastEditorSessionManager(store, [documentsRoot] { return documentsRoot; })
    {}

    // The preference that holds the session of the root, named by a digest of its folder key
    // (ConfigPaths::folderKey), so that any path to the same folder finds it.
    [[nodiscard]] static QString preferenceKeyFor(const QString& documentsRoot);

    [[nodiscard]] QCoro::Task<std::optional<LastEditorSession>> load() const;
    // Stores {noteId, resumeOnLaunch: true}; a blank id is stored as null.
    QCoro::Task<void> setLastEditor(std::optional<QString> noteId) const;
    QCoro::Task<void> clear() const;

    // Takes over the shared value of older versions once `holdsNote` says that its note is in
    // this root (an answer that fails counts as no); it becomes this root's session unless the
    // root has one of its own. A shared value that names no note resumes nothing anywhere and
    // is dropped; one of another root's note stays for that root.
    QCoro::Task<void>
    adoptSharedSession(std::function<QCoro::Task<bool>(QString noteId)> holdsNote) const;

private:
    [[nodiscard]] QString preferenceKey() const;

    platform::PreferencesStore* m_store;
    std::function<QString()> m_documentsRoot;
};

} // namespace mirt::editor

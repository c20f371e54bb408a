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

    // `documentsRoot`: the folder whose session this is; empty for the shared value.
    explicit LastEditorSessionManager(platform::PreferencesStore& store,
                                      const QString& documentsRoot = {});

    // The preference that holds the session of the root, named by a digest of its folder key
    // (ConfigPaths::folderKey), so that any path to the same folder finds it.
    [[nodiscard]] static QString preferenceKeyFor(const QString& documentsRoot);
    [[nodiscard]] const QString& preferenceKey() const { return m_key; }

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
    platform::PreferencesStore* m_store;
    QString m_key;
};
} // namespace mirt::editor

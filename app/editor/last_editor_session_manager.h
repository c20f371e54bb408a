#pragma once

#include "editor/last_editor_session.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::editor {

// Reads and writes the last editor session in the preference store. Holds no state of its
// own; no operation ever fails towards its caller (store and decoding failures are logged).
class LastEditorSessionManager final {
public:
    static constexpr const char* kPreferenceKey = "last_editor_session_v1";

    explicit LastEditorSessionManager(platform::PreferencesStore& store) : m_store(&store) {}

    [[nodiscard]] QCoro::Task<std::optional<LastEditorSession>> load() const;
    // Stores {noteId, resumeOnLaunch: true}; a blank id is stored as null.
    QCoro::Task<void> setLastEditor(std::optional<QString> noteId) const;
    QCoro::Task<void> clear() const;

private:
    platform::PreferencesStore* m_store;
};

} // namespace mirt::editor

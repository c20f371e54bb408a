#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace mirt::editor {

// Keeps a note that keeps failing to load from flooding the window with toasts: one toast per
// note every 3 seconds; a failure of another note has its own toast and becomes the one
// remembered. A suppressed toast does not extend the quiet time.
class NoteEditorLoadFailureToastGuard final {
public:
    static constexpr std::chrono::milliseconds kQuietTime{3000};

    // Whether a toast for `noteId` may show at `nowMs`; when it may, it is recorded.
    [[nodiscard]] bool allow(const QString& noteId, qint64 nowMs);

    // The guard of the process (the screens come and go, the toasts outlive them).
    [[nodiscard]] static NoteEditorLoadFailureToastGuard& shared();

private:
    std::optional<QString> m_lastNoteId;
    qint64 m_lastAtMs = 0;
};

} // namespace mirt::editor

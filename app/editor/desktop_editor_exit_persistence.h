#pragma once

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::editor {

// The one process-wide slot for the exit hook of the editor view that is open. The shell runs
// it once when the window asks to close and lets the window close when it has completed.
class DesktopEditorExitPersistence final {
public:
    using Hook = std::function<QCoro::Task<void>()>;

    // Given back by register; unregistering empties the slot only while it still holds this
    // registration's hook, so a newer view keeps its own.
    class Registration final {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept = default;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class DesktopEditorExitPersistence;
        explicit Registration(std::shared_ptr<Hook> hook) : m_hook(std::move(hook)) {}
        std::shared_ptr<Hook> m_hook;
    };

    DesktopEditorExitPersistence() = delete;

    [[nodiscard]] static Registration registerHook(Hook hook);
    [[nodiscard]] static bool hasHook();
    // What runs when no editor view holds the slot: the note holder's own exit save, so an
    // unsaved note is kept even while no editor is shown. Empty: nothing.
    static void setFallbackHook(Hook hook);
    // Runs the hook in the slot (else the fallback) and completes with it; completes at once
    // when there is none. A failure of the hook is passed on.
    static QCoro::Task<void> persistAll();
};

} // namespace mirt::editor

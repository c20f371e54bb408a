#pragma once

#include "commands/editor_toolbar_context_sig.h"
#include "platform/clock.h"
#include "platform/notifier.h"

#include <chrono>
#include <memory>

namespace mirt::commands {

// Publishes the toolbar context once the caret has settled: a signature handed to `schedule`
// reaches the notifier 100 ms after the last call, and only when it differs from the one
// shown, so typing does not rebuild the toolbars on every keystroke.
class EditorToolbarContextPublisher final {
public:
    static constexpr std::chrono::milliseconds kDelay{100};
    // What the toolbars watch; only the publisher writes it.
    class SigNotifier final : public platform::Notifier<EditorToolbarContextSig> {
    public:
        SigNotifier() = default;

    private:
        friend class EditorToolbarContextPublisher;
    };

    explicit EditorToolbarContextPublisher(platform::Clock& clock);
    EditorToolbarContextPublisher(const EditorToolbarContextPublisher&) = delete;
    EditorToolbarContextPublisher& operator=(const EditorToolbarContextPublisher&) = delete;
    ~EditorToolbarContextPublisher();

    // What the toolbars watch; null after dispose.
    [[nodiscard]] SigNotifier* notifier() const { return m_notifier.get(); }
    void schedule(const EditorToolbarContextSig& sig);
    // Cancels a pending publication and drops the notifier; later calls do nothing.
    void dispose();

private:
    platform::Clock& m_clock;
    std::unique_ptr<SigNotifier> m_notifier;
    std::unique_ptr<platform::SingleShotTimer> m_timer;
};

} // namespace mirt::commands

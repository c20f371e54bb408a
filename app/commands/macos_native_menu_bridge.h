#pragma once

#include "platform/frame_scheduler.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace mirt::platform {
class Clock;
class ProviderContainer;
class SingleShotTimer;
} // namespace mirt::platform

namespace mirt::commands {

class MacosMenuSink;

// Keeps the native menu bar's Settings item and panel toggles in the interface language, in
// step with the user's chords and, for the toggles, with their panels' state, and runs their
// commands when the host reports a choice. A push goes after the first frame, after each new
// value of the key bindings, after each language change and after each change of the panels'
// state; while the host has no handler yet a push is tried again 50 ms later, 12
// attempts at most. It shows its child unchanged.
class MacosNativeMenuBridge final : public QWidget {
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget*()>;
    static constexpr int kMaxAttempts = 12;
    static constexpr std::chrono::milliseconds kRetryDelay{50};

    MacosNativeMenuBridge(platform::ProviderContainer& container, MacosMenuSink& sink,
                          platform::Clock& clock, ChildBuilder buildChild,
                          QWidget* parent = nullptr);
    ~MacosNativeMenuBridge() override;

    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] platform::FrameScheduler& frameScheduler() { return m_frames; }

    // The open state of the panels behind the toggles, by menu id; a change is pushed.
    void setCheckedItems(const QHash<QString, bool>& checked);
    [[nodiscard]] const QHash<QString, bool>& checkedItems() const { return m_checked; }

    // A push after the next frame.
    void schedulePush();
    // Builds the payload from the current bindings and language and sends it now.
    void push();
    // What the host's call `method` runs; unknown methods are ignored.
    void onNativeMenuCall(const QString& method);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void attempt(int pushId, const QVariantMap& payload, int number);

    QPointer<platform::ProviderContainer> m_container;
    MacosMenuSink& m_sink;
    platform::Clock& m_clock;
    platform::FrameScheduler m_frames;
    QPointer<QWidget> m_child;
    std::map<int, std::unique_ptr<platform::SingleShotTimer>> m_retries;
    int m_nextPushId = 0;
    QHash<QString, bool> m_checked;
};

} // namespace mirt::commands

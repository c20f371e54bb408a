/*
 * Lets preview frame tests control time and the web view without real timers or a browser. Timers
 * share a slot with their source, which holds it weakly, so destroying a timer also removes it
 * from the schedule. Advancing the clock runs callbacks synchronously, and the view logs commands
 * in call order for the test to compare.
 */
#pragma once
// Driven timers and a scripted web view for the preview frame's tests.

#include "publish/preview/publish_preview_timer_source.h"
#include "publish/preview/publish_preview_web_view.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace mirt::testing {

// Timers that fire only when the test moves the clock.
class DrivenTimers final : public publish::PublishPreviewTimerSource {
public:
    struct Slot {
        bool active = false;
        qint64 due = 0;
        std::function<void()> onFire;
    };

    class Timer final : public publish::PublishPreviewTimer {
    public:
        Timer(DrivenTimers& owner, std::shared_ptr<Slot> slot) : m_owner(owner), m_slot(std::move(slot)) {}
        void start(int ms, std::function<void()> onFire) override
        {
            m_slot->active = true;
            m_slot->due = m_owner.now + ms;
            m_slot->onFire = std::move(onFire);
        }
        void cancel() override { m_slot->active = false; }
        [[nodiscard]] bool isActive() const override { return m_slot->active; }

    private:
        DrivenTimers& m_owner;
        std::shared_ptr<Slot> m_slot;
    };

    qint64 now = 0;
    std::vector<std::weak_ptr<Slot>> timerSlots;

    std::unique_ptr<publish::PublishPreviewTimer> create() override
    {
        auto slot = std::make_shared<Slot>();
        timerSlots.push_back(slot);
        return std::make_unique<Timer>(*this, slot);
    }

    // Moves the clock, firing every due timer in order of its deadline.
    void advance(qint64 ms)
    {
        const qint64 end = now + ms;
        for (;;) {
            std::shared_ptr<Slot> next;
            for (const auto& weak : timerSlots) {
                auto slot = weak.lock();
                // The strict comparison lets the slot created first win a tie. The deadline is
                // inclusive, so a 10 ms timer fires on advance(10).
                if (slot && slot->active && slot->due <= end && (!next || slot->due < next->due))
                    next = slot;
            }
            if (!next)
                break;
            // The clock stands at the deadline while the callback runs, so a timer it starts
            // counts from there. In advance(20), a callback at 10 that starts a 5 ms timer sees
            // that one fire at 15 as well.
            now = next->due;
            next->active = false;
            // A callback may restart its own timer, which replaces the stored function, so a copy
            // is run.
            auto fire = next->onFire;
            if (fire)
                fire();
        }
        now = end;
    }
};

// Records what the frame asks of its view; history answers are set by the test.
class ScriptedWebView final : public publish::PublishPreviewWebView {
public:
    QStringList calls;
    bool back = false;
    bool forward = false;
    int historyReads = 0;
    QString pageTitle;

    void load(const QString& url) override { calls << QStringLiteral("load ") + url; }
    void reload() override { calls << QStringLiteral("reload"); }
    [[nodiscard]] bool canGoBack() const override
    {
        // Counting reads in a const method needs the cast; a test can then tell whether the frame
        // asked again.
        ++const_cast<ScriptedWebView*>(this)->historyReads;
        return back;
    }
    [[nodiscard]] bool canGoForward() const override { return forward; }
    void goBack() override { calls << QStringLiteral("back"); }
    void goForward() override { calls << QStringLiteral("forward"); }
    [[nodiscard]] QString title() const override { return pageTitle; }
};

} // namespace mirt::testing

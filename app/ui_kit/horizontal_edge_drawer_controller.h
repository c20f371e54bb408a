#pragma once

#include <QPointer>

namespace mirt::ui_kit {

class HorizontalEdgeDrawerScaffold;

// The host's handle on an edge drawer: open, close and toggle the right panel and ask whether
// it is fully open. A handle of a scaffold that is gone, or that has no panel, does nothing.
class HorizontalEdgeDrawerController final {
public:
    HorizontalEdgeDrawerController() = default;
    HorizontalEdgeDrawerController(HorizontalEdgeDrawerScaffold* scaffold, int generation);

    // Hides the on-screen keyboard and opens the panel.
    void openRight() const;
    void closeRight() const;
    // Closes the panel when it is fully open, else opens it.
    void toggleRight() const;
    // True only when the panel is fully open (not while it is still moving).
    [[nodiscard]] bool isRightOpen() const;

    [[nodiscard]] HorizontalEdgeDrawerScaffold* scaffold() const { return m_scaffold; }
    // Handles are re-created when the panel comes or goes; each new one has a higher number.
    [[nodiscard]] int generation() const { return m_generation; }

    bool operator==(const HorizontalEdgeDrawerController& other) const
    {
        return m_scaffold == other.m_scaffold && m_generation == other.m_generation;
    }

private:
    QPointer<HorizontalEdgeDrawerScaffold> m_scaffold;
    int m_generation = 0;
};

} // namespace mirt::ui_kit

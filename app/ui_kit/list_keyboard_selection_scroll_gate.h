#pragma once

namespace mirt::ui_kit {

// Set by a list's owner after a keyboard move of the highlight, so that the newly highlighted
// row (and only after such a move) scrolls itself into view once.
class ListKeyboardSelectionScrollGate final {
public:
    void setPending() { m_pending = true; }
    [[nodiscard]] bool isPending() const { return m_pending; }

    // True once after setPending(), and clears it.
    bool consume()
    {
        const bool was = m_pending;
        m_pending = false;
        return was;
    }

private:
    bool m_pending = false;
};

} // namespace mirt::ui_kit

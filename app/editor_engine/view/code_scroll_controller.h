#pragma once

#include "editor_engine/model/code_line_position.h"
#include "editor_engine/view/code_floating_cursor_point.h"

#include <functional>
#include <memory>
#include <optional>

namespace mirt::engine {

class CodeEditorKey;
class CodeField;

// The host's handle on an editor's scrolling: the first visible line and how far it is
// scrolled out, the offset that shows a line at the top, bringing a position to the top, and
// a layout listener called at most once per frame. It reaches the field through the editor key
// that the editor binds; without a mounted field the queries answer none.
class CodeScrollController final {
public:
    CodeScrollController() = default;
    CodeScrollController(const CodeScrollController&) = delete;
    CodeScrollController& operator=(const CodeScrollController&) = delete;
    ~CodeScrollController();

    void bindEditor(std::shared_ptr<CodeEditorKey> key)
    {
        m_editorKey = std::move(key);
        m_framePending = false;
    }
    [[nodiscard]] CodeField* field() const;

    [[nodiscard]] std::optional<int> firstVisibleLineIndex() const;
    [[nodiscard]] std::optional<double> firstVisibleLinePixelOffset() const;
    [[nodiscard]] std::optional<double> pixelOffsetForLine(int line, double residual) const;
    void makeTop(const CodeLinePosition& position);
    // The vertical scroll position, or none without a field.
    [[nodiscard]] std::optional<int> verticalOffset() const;
    void jumpVertical(double pixels);

    void notifyLayoutChanged();
    void notifyFirstLayoutReady();
    void resetFirstLayoutReady() { m_firstLayoutReady = false; }
    [[nodiscard]] bool isFirstLayoutReady() const { return m_firstLayoutReady; }
    // The editor's floating-cursor entry; a touchpad drives the floating caret through it.
    using FloatingCursorHandler = std::function<void(const CodeFloatingCursorPoint&)>;
    void bindFloatingCursorHandler(FloatingCursorHandler handler)
    {
        m_floatingCursorHandler = std::move(handler);
    }
    void unbindFloatingCursorHandler() { m_floatingCursorHandler = nullptr; }
    // Nothing happens while no editor has bound its entry.
    void updateFloatingCursorFromTouchpad(const CodeFloatingCursorPoint& point) const
    {
        if (m_floatingCursorHandler)
            m_floatingCursorHandler(point);
    }

    void setLayoutListener(std::function<void()> listener) { m_layoutListener = std::move(listener); }

    void dispose();
    // Expires when the controller is destroyed; an editor it was handed to checks it.
    [[nodiscard]] std::weak_ptr<const bool> lifetime() const { return m_alive; }

private:
    std::shared_ptr<CodeEditorKey> m_editorKey;
    std::function<void()> m_layoutListener;
    FloatingCursorHandler m_floatingCursorHandler;
    bool m_framePending = false;
    bool m_firstLayoutReady = false;
    // Lets a scheduled call find the controller gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::engine

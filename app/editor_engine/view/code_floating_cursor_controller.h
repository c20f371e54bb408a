#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/view/code_floating_cursor_state.h"

#include <QPointer>
#include <QVariantAnimation>

namespace mirt::engine {

class CodeCursorBlinkController;

// Holds the floating caret's state for the field to paint. Showing a floating caret stops the
// real caret's blinking and hiding it starts it again. After a release the floating caret
// glides to where the real caret landed over 300 ms, decelerating (1 - (1 - t)^2); the glide
// is a QVariantAnimation that tests step with setCurrentTime.
class CodeFloatingCursorController final {
public:
    static constexpr int kGlideMs = 300;

    CodeFloatingCursorController() = default;
    CodeFloatingCursorController(const CodeFloatingCursorController&) = delete;
    CodeFloatingCursorController& operator=(const CodeFloatingCursorController&) = delete;
    ~CodeFloatingCursorController();

    // Each is handed over once, by the editor that owns them.
    void setBlinkController(CodeCursorBlinkController* blink);
    void setAnimation(QVariantAnimation* animation);
    [[nodiscard]] QVariantAnimation* animation() const { return m_animation; }

    [[nodiscard]] const CodeFloatingCursorState& value() const { return m_state; }
    [[nodiscard]] bool isShown() const { return m_state.floatingCursorOffset.has_value(); }
    [[nodiscard]] bool isGliding() const;

    void setFloatingCursorPositions(std::optional<QPointF> floating = std::nullopt,
                                    std::optional<QPointF> preview = std::nullopt,
                                    std::optional<QPointF> finalOffset = std::nullopt,
                                    std::optional<CodeLineSelection> finalSelection = std::nullopt);
    void updatePreviewCursorOffset(std::optional<QPointF> preview);
    void animateDisableFloatingCursor();
    // A new gesture ends a glide still running.
    void stopGlide();

    void addListener(const Listener& listener) { m_notifier.addListener(listener); }
    void removeListener(const Listener& listener) { m_notifier.removeListener(listener); }
    void dispose();

private:
    void setState(const CodeFloatingCursorState& state);
    void onGlideTick(double t);

    CodeFloatingCursorState m_state;
    ChangeNotifier m_notifier;
    CodeCursorBlinkController* m_blink = nullptr;
    QPointer<QVariantAnimation> m_animation;
    bool m_disposed = false;
};

} // namespace mirt::engine

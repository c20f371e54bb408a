#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace mirt::editor {

// What the per-note view state needs of one open editor view: its scroll position in pixels
// and by lines, the editing model's remembered anchor, focus, caret and soft keyboard. The
// editor content controller provides it over the code editor; tests give a fake.
class NoteEditorViewPort {
public:
    struct TopLineAnchor {
        std::optional<int> line;
        double pixelOffset = 0;
    };

    virtual ~NoteEditorViewPort() = default;

    [[nodiscard]] virtual bool isMounted() const = 0;
    // The note the view is bound to; empty for none.
    [[nodiscard]] virtual QString boundNoteId() const = 0;

    // The vertical scroll position; none while the view has no laid-out scroll area.
    [[nodiscard]] virtual std::optional<double> scrollPixels() const = 0;
    [[nodiscard]] virtual double maxScrollExtent() const = 0;
    virtual void jumpTo(double pixels) = 0;
    [[nodiscard]] virtual std::optional<int> firstVisibleLineIndex() const = 0;
    [[nodiscard]] virtual std::optional<double> firstVisibleLinePixelOffset() const = 0;
    // The scroll position that shows `line` at the top with `residual` pixels scrolled past it;
    // none while the engine cannot tell yet.
    [[nodiscard]] virtual std::optional<double> pixelOffsetForLine(int line,
                                                                   double residual) const = 0;
    // Called after the frame that follows each layout change; empty removes it.
    virtual void setLayoutChangedCallback(std::function<void()> callback) = 0;
    virtual void clearFirstLayoutReady() = 0;

    // The editing model's remembered top-line anchor and last scroll offset.
    [[nodiscard]] virtual TopLineAnchor rememberedTopLineAnchor() const = 0;
    virtual void setRememberedTopLineAnchor(TopLineAnchor anchor) = 0;
    virtual void setLastScrollOffset(double pixels) = 0;

    [[nodiscard]] virtual bool hasFocus() const = 0;
    // Whether the user pressed or typed into the view since the note's text arrived in it.
    [[nodiscard]] virtual bool userActedSinceLoad() const = 0;
    virtual void requestFocus() = 0;
    virtual void unfocus() = 0;
    // The selection as UTF-16 offsets (base, extent); negative for none.
    [[nodiscard]] virtual std::pair<int, int> selection() const = 0;
    [[nodiscard]] virtual int textLength() const = 0;
    virtual void setCollapsedSelection(int offset) = 0;
    [[nodiscard]] virtual bool isSoftKeyboardVisible() const = 0;
    virtual void showSoftKeyboard(bool show) = 0;
    // Whether typing goes through an on-screen keyboard that restores show and hide; false
    // where a hardware keyboard is always at hand.
    [[nodiscard]] virtual bool typesOnSoftKeyboard() const = 0;
};

} // namespace mirt::editor

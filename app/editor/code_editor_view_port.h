#pragma once

#include "editor/note_editor_view_port.h"

#include <QPointer>
#include <functional>

namespace mirt::engine {
class CodeEditor;
class CodeScrollController;
} // namespace mirt::engine

namespace mirt::editor {

// The view port of a note over the code editor engine: scrolling through its scroll
// controller, the caret as UTF-16 offsets into the whole text, focus on its field. Until the
// editing model exists it keeps the remembered top-line anchor and last scroll offset itself.
// A desktop has no soft keyboard: it is never reported visible, and showing it asks the
// platform's input method.
class CodeEditorViewPort final : public NoteEditorViewPort {
public:
    CodeEditorViewPort(engine::CodeEditor& editor, engine::CodeScrollController& scroll,
                       std::function<QString()> boundNoteId);

    [[nodiscard]] bool isMounted() const override;
    [[nodiscard]] QString boundNoteId() const override;
    [[nodiscard]] std::optional<double> scrollPixels() const override;
    [[nodiscard]] double maxScrollExtent() const override;
    void jumpTo(double pixels) override;
    [[nodiscard]] std::optional<int> firstVisibleLineIndex() const override;
    [[nodiscard]] std::optional<double> firstVisibleLinePixelOffset() const override;
    [[nodiscard]] std::optional<double> pixelOffsetForLine(int line, double residual) const override;
    void setLayoutChangedCallback(std::function<void()> callback) override;
    void clearFirstLayoutReady() override;
    // Where the remembered anchor and last offset live once an editing model keeps them.
    struct AnchorStore {
        std::function<TopLineAnchor()> read;
        std::function<void(TopLineAnchor)> write;
        std::function<void(double)> writeLastScrollOffset;
    };
    void setAnchorStore(AnchorStore store) { m_anchorStore = std::move(store); }
    [[nodiscard]] TopLineAnchor rememberedTopLineAnchor() const override
    {
        return m_anchorStore.read ? m_anchorStore.read() : m_remembered;
    }
    void setRememberedTopLineAnchor(TopLineAnchor anchor) override
    {
        m_remembered = anchor;
        if (m_anchorStore.write)
            m_anchorStore.write(anchor);
    }
    void setLastScrollOffset(double pixels) override
    {
        m_lastScrollOffset = pixels;
        if (m_anchorStore.writeLastScrollOffset)
            m_anchorStore.writeLastScrollOffset(pixels);
    }
    [[nodiscard]] double lastScrollOffset() const { return m_lastScrollOffset; }
    [[nodiscard]] bool hasFocus() const override;
    // Where the user's presses and keys are counted (the editing model).
    void setUserInputSource(std::function<bool()> actedSinceLoad)
    {
        m_userActed = std::move(actedSinceLoad);
    }
    [[nodiscard]] bool userActedSinceLoad() const override { return m_userActed && m_userActed(); }
    void requestFocus() override;
    void unfocus() override;
    [[nodiscard]] std::pair<int, int> selection() const override;
    [[nodiscard]] int textLength() const override;
    void setCollapsedSelection(int offset) override;
    [[nodiscard]] bool isSoftKeyboardVisible() const override { return false; }
    void showSoftKeyboard(bool show) override;
    [[nodiscard]] bool typesOnSoftKeyboard() const override { return false; }

private:
    QPointer<engine::CodeEditor> m_editor;
    engine::CodeScrollController* m_scroll;
    std::function<QString()> m_boundNoteId;
    TopLineAnchor m_remembered{0, 0.0};
    double m_lastScrollOffset = 0;
    AnchorStore m_anchorStore;
    std::function<bool()> m_userActed;
};

} // namespace mirt::editor

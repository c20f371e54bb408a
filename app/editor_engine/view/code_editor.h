#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/view/code_editor_style.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_shortcuts.h"
#include "editor_engine/view/code_toolbar_anchors.h"

#include <QHash>
#include <QList>
#include <QMargins>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

namespace mirt::engine {

class CodeLineSpanProvider;

class CodeChunkController;
class CodeCursorBlinkController;
class CodeEditorKey;
class CodeFindController;
class CodeFloatingCursorController;
class CodeHighlighter;
class CodeIndicatorNotifier;
class CodeInputController;
class CodeLineEditingController;
class CodeLineEditingControllerDelegate;
class CodeScrollController;
class CodeSelectionGestures;
class CodeSelectionOverlayController;
class CodeTouchSelectionOverlayController;

// The one view through which a host uses the engine: it takes the host's editing controller,
// scroll controller and style and assembles the code field, the gutter, the chord table with
// the host's bindings, the input connection, the mouse gestures and the blinking caret. The
// host owns its controllers; disposing the editor leaves them usable for another editor, and
// either controller may be destroyed before the editor (it then edits an empty text of its own).
class CodeEditor final : public QWidget, private CodeFieldEventHandler {
public:
    // Builds the gutter left of the text; the engine's own is DefaultCodeLineNumber.
    using IndicatorBuilder = std::function<QWidget*(
        CodeLineEditingController& controller, CodeChunkController& chunks,
        CodeIndicatorNotifier& notifier, const CodeTextStyle& style)>;

    // `findController` may be null: the editor then makes one and disposes it itself.
    CodeEditor(CodeLineEditingController* controller, CodeScrollController* scrollController,
               CodeEditorStyle style = {}, CodeFindController* findController = nullptr,
               QWidget* parent = nullptr);
    ~CodeEditor() override;

    void setController(CodeLineEditingController* controller);
    void setScrollController(CodeScrollController* scrollController);
    void setStyle(const CodeEditorStyle& style);
    void setHint(const QString& hint);
    void setPadding(const QMargins& padding);
    void setIndicatorBuilder(IndicatorBuilder builder);
    void setSeparatorWidth(int width);
    void setReadOnly(bool readOnly);
    void setWordWrap(bool wordWrap);
    void setDisabledCoreShortcutTypes(QSet<CodeShortcutType> types);
    void setHostShortcutBindings(QList<CodeEditorHostShortcutBinding> bindings);
    void setShortcutOverrideActions(
        QHash<CodeShortcutIntentClass, CodeShortcutOverrideAction> actions);
    // The chord tables of the other platform, for tests of both tables on one machine.
    void setMacOSChords(bool macOS);

    [[nodiscard]] CodeField* field() const { return m_field; }
    [[nodiscard]] CodeLineEditingController& controller() const;
    [[nodiscard]] CodeFindController& findController() const { return *m_findController; }
    [[nodiscard]] CodeChunkController& chunkController() const { return *m_chunkController; }
    [[nodiscard]] CodeShortcutHandler& shortcuts() const { return *m_shortcuts; }
    [[nodiscard]] CodeInputController& inputController() const { return *m_input; }
    [[nodiscard]] CodeSelectionGestures& gestures() const { return *m_gestures; }
    [[nodiscard]] CodeCursorBlinkController& blinkController() const { return *m_blink; }
    [[nodiscard]] CodeFloatingCursorController& floatingCursorController() const
    {
        return *m_floating;
    }
    [[nodiscard]] CodeIndicatorNotifier& indicatorNotifier() const { return *m_indicator; }
    [[nodiscard]] CodeHighlighter& highlighter() const { return *m_highlighter; }
    [[nodiscard]] QWidget* gutter() const { return m_gutter; }
    [[nodiscard]] bool readOnly() const { return m_readOnly; }

    // The host's selection toolbar: shown at anchors (with the field's global rectangle when
    // the touch overlay asks), hidden. None is configured by default.
    using ToolbarShow =
        std::function<void(const CodeToolbarAnchors&, const std::optional<QRectF>&)>;
    void setToolbarCallbacks(ToolbarShow show, std::function<void()> hide);
    [[nodiscard]] CodeSelectionOverlayController& desktopOverlay() const
    {
        return *m_desktopOverlay;
    }
    [[nodiscard]] CodeTouchSelectionOverlayController& touchOverlay() const
    {
        return *m_touchOverlay;
    }

    // Focuses the editor; focused and editable, the input method is asked to show.
    void ensureInput();

private:
    bool shortcutOverride(QKeyEvent* event) override;
    void keyPress(QKeyEvent* event) override;
    void inputMethod(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void touch(QTouchEvent* event) override;
    void focusChanged(bool focused) override;

    void onControllerChanged();
    void onControllerDestroyed();
    // Binds the parts that hold the controller itself (chunks, own find, gutter) to it again.
    void rebindParts();
    void bindSpansProvider();
    void hideOverlays();
    void onFindChanged();
    void onLayout(const QList<CodeLineRenderParagraph>& paragraphs);
    void updateCaretState();
    void rebuildShortcuts();
    void rebuildGutter();
    void applyStyle();
    void createChunkController();
    void createFindController(CodeFindController* given);
    void releaseFindController();
    // The host's scroll controller while it exists.
    [[nodiscard]] CodeScrollController* scrollController() const;

    std::shared_ptr<CodeEditorKey> m_editorKey;
    std::unique_ptr<CodeLineEditingControllerDelegate> m_delegate;
    CodeScrollController* m_scrollController;
    std::weak_ptr<const bool> m_scrollControllerLifetime;
    CodeFindController* m_findController = nullptr;
    std::unique_ptr<CodeFindController> m_ownedFindController;
    std::unique_ptr<CodeChunkController> m_chunkController;
    std::unique_ptr<CodeHighlighter> m_highlighter;
    std::unique_ptr<CodeIndicatorNotifier> m_indicator;
    std::unique_ptr<CodeShortcutHandler> m_shortcuts;
    std::unique_ptr<CodeInputController> m_input;
    std::unique_ptr<CodeCursorBlinkController> m_blink;
    std::unique_ptr<CodeFloatingCursorController> m_floating;
    CodeField* m_field;
    std::unique_ptr<CodeSelectionGestures> m_gestures;
    std::unique_ptr<CodeSelectionOverlayController> m_desktopOverlay;
    std::unique_ptr<CodeTouchSelectionOverlayController> m_touchOverlay;
    ToolbarShow m_toolbarShow;
    std::function<void()> m_toolbarHide;
    QWidget* m_gutter = nullptr;

    CodeEditorStyle m_style;
    IndicatorBuilder m_indicatorBuilder;
    int m_separatorWidth = 8;
    bool m_readOnly = false;
    bool m_macOSChords = kIsMacOS;
    QSet<CodeShortcutType> m_disabledCoreShortcutTypes;
    QList<CodeEditorHostShortcutBinding> m_hostBindings;

    Listener m_controllerListener;
    // Restyling of the controller's lines without a text change lays the lines out again.
    CodeLineSpanProvider* m_spansProvider = nullptr;
    Listener m_spansListener;
    Listener m_findListener;
};

} // namespace mirt::engine

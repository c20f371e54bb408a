#pragma once

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/editor_toolbar_context_publisher.h"
#include "commands/footnote_context_manager.h"
#include "commands/task_manager.h"
#include "commands/template_session_manager.h"
#include "core_bridge/markdown_records.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::engine {
class CodeClipboard;
class CodeLineEditingController;
class CodeScrollController;
} // namespace mirt::engine
namespace mirt::platform {
class Clock;
}

namespace mirt::commands {

// The editing operations behind the editor commands, the toolbar buttons, script text
// commands and the preview's scroll sync, for one open note editor. It keeps no state of its
// own: every operation reads the current text and selection afresh. Offsets are UTF-16 offsets
// into the note text, lines joined by one "\n".
class EditorCommandManager final {
public:
    static inline const QString kCopiedSelection = QStringLiteral("已复制选中文本");
    static inline const QString kCopiedAll = QStringLiteral("已复制全文");
    static inline const QString kNothingToCopy = QStringLiteral("没有内容可复制");
    static inline const QString kCut = QStringLiteral("文本已剪切");
    static inline const QString kSelectBeforeCut = QStringLiteral("请先选择要剪切的文本");
    static inline const QString kExpandParentFailed = QStringLiteral("扩展父节点失败: ");

    using AncestorTags = QList<core_bridge::AstTag>;
    using RichPaste = std::function<QCoro::Task<bool>()>;
    using Message = std::function<void(const QString&)>;

    // Everything the editor hands in; the editor owns the references and outlives the manager.
    struct Collaborators {
        engine::CodeLineEditingController& contentController;
        CodeLineEditingControllerAdapter& contentAdapter;
        engine::CodeScrollController& codeScrollController;
        TemplateSessionManager& templateManager;
        core_bridge::CoreLibApi& core;
        // The task and footnote tools over `contentAdapter`; the manager owns them.
        std::unique_ptr<TaskManager> taskManager;
        std::unique_ptr<FootnoteContextManager> footnoteManager;
        // Pictures or files from the clipboard; true when it inserted something.
        RichPaste onRichPaste;
        Message onErrorMessage;
        Message onInfoMessage;
        // Where copy writes; the system clipboard when none.
        std::shared_ptr<engine::CodeClipboard> clipboard;
        // The toolbar publisher's timers; the system clock when none.
        platform::Clock* clock = nullptr;
    };

    explicit EditorCommandManager(Collaborators collaborators);
    EditorCommandManager(const EditorCommandManager&) = delete;
    EditorCommandManager& operator=(const EditorCommandManager&) = delete;
    ~EditorCommandManager();

    [[nodiscard]] engine::CodeLineEditingController& contentController() const
    {
        return m_controller;
    }
    [[nodiscard]] CodeLineEditingControllerAdapter& contentAdapter() const { return m_adapter; }
    [[nodiscard]] TemplateSessionManager& templateManager() const { return m_templates; }
    [[nodiscard]] TaskManager& taskManager() const { return *m_taskManager; }
    [[nodiscard]] FootnoteContextManager& footnoteManager() const { return *m_footnoteManager; }
    [[nodiscard]] EditorToolbarContextPublisher& toolbarContextPublisher() const
    {
        return *m_publisher;
    }

    // Clipboard and history.
    QCoro::Task<void> copy();
    QCoro::Task<void> cut();
    QCoro::Task<void> paste();
    void pastePlainText();
    void undo();
    void redo();
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    [[nodiscard]] QString getFullContentText() const;
    [[nodiscard]] std::optional<QString> getSelectedContentTextOrNull() const;

    // Templates and placeholders.
    void applyTemplate(const QString& templateText,
                       const std::optional<QString>& linePrefix = std::nullopt,
                       bool useNumberedPrefix = false);
    // Inserts `markdown` (pictures, files) as paragraphs of its own at the caret: blank lines
    // part it from text on the same or the neighbouring lines, so blocks inserted one after
    // another never run together on one line.
    void insertBlock(const QString& markdown);
    void templateNext();
    void templatePrev();
    void templateRemovePlaceholders();
    [[nodiscard]] bool hasTemplatePlaceholders() const;
    [[nodiscard]] bool showTemplateContextButtons() const;
    [[nodiscard]] bool canTemplateNext() const;
    [[nodiscard]] bool canTemplatePrev() const;

    // Caret, lines and selection.
    void scrollCursorIntoView(bool toTop = false);
    void moveToPrevLineBound();
    void moveToNextLineBound();
    void moveLineDown();
    void moveLineUp();
    void duplicateCurrentLinesBelow();
    void selectCurrentLine();
    void deleteToLineStart();
    void deleteCurrentLine();
    void expandToParentNode();
    // The first and last line the selection stands on; none for an empty text.
    [[nodiscard]] std::optional<std::pair<int, int>> lineRangeForCurrentSelection() const;

    // Footnotes at the caret.
    [[nodiscard]] FootnoteContextState footnoteContext(const AncestorTags& ancestorTags) const;
    bool footnoteGotoReference(const AncestorTags& ancestorTags);
    bool footnoteGotoDefinition(const AncestorTags& ancestorTags);
    bool footnoteAddDefinition(const AncestorTags& ancestorTags);

    // Viewport; the caret stays unless said.
    void scrollToTop();
    void scrollToBottom();
    void scrollViewportToTop();
    void scrollViewportToBottom();
    void scrollViewportToLinearOffsetTop(int offset);

    // Toolbar context.
    [[nodiscard]] EditorToolbarContextSig toolbarContextSig(const AncestorTags& ancestorTags) const;
    void scheduleToolbarContextUi(const AncestorTags& ancestorTags);
    void disposeToolbarContextUi();

private:
    void moveCursorSmart(bool forward);
    void jumpViewport(bool toBottom);

    engine::CodeLineEditingController& m_controller;
    CodeLineEditingControllerAdapter& m_adapter;
    engine::CodeScrollController& m_scroll;
    TemplateSessionManager& m_templates;
    core_bridge::CoreLibApi& m_core;
    std::unique_ptr<TaskManager> m_taskManager;
    std::unique_ptr<FootnoteContextManager> m_footnoteManager;
    RichPaste m_onRichPaste;
    Message m_onErrorMessage;
    Message m_onInfoMessage;
    std::shared_ptr<engine::CodeClipboard> m_clipboard;
    std::unique_ptr<platform::Clock> m_ownClock;
    std::unique_ptr<EditorToolbarContextPublisher> m_publisher;
    // Lets the deferred viewport jumps and awaited pastes see that the manager is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::commands

#pragma once

#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "platform/frame_scheduler.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
class CommandShortcutFocusScopeNotifier;
} // namespace mirt::commands
namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::engine {
class CodeField;
class CodeIndicatorNotifier;
} // namespace mirt::engine
namespace mirt::platform {
class Clock;
class FrameScheduler;
class SingleShotTimer;
} // namespace mirt::platform

namespace mirt::editor {

class EditorStateNotifier;
class EditorViewportSyncNotifier;
class NoteEditorTools;

// The text machinery of one open editor: the note's engine controller, its text-field adapter
// and the engine's scroll controller. It hands every real text change on (never a mere caret
// move), keeps focus reports steady across short losses, remembers where the user is scrolled
// for the view state, and publishes the offset of the first painted line for the outline and
// the preview.
class NoteEditorContentEditingModel final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFocusLossDelay{100};
    static constexpr std::chrono::milliseconds kViewportTopDebounce{42};
    // Scrolling counts as stopped after this long without a change or a drag.
    static constexpr std::chrono::milliseconds kScrollIdleDelay{150};
    static constexpr double kAnchorMinOffset = 0.5;
    static constexpr double kEdgeTolerance = 4;
    // Frames to wait for the first layout before a readiness listener gives up.
    static constexpr int kMaxReadinessChecks = 120;

    struct Services {
        // Null: no highlighting (tests without a core).
        core_bridge::CoreLibApi* core = nullptr;
        platform::Clock& clock;
        std::function<bool()> isMounted;
        // Each may answer null (no host holder, or the state container is gone).
        std::function<EditorStateNotifier*()> editorState;
        std::function<EditorViewportSyncNotifier*()> viewportSync;
        std::function<commands::CommandShortcutFocusScopeNotifier*()> focusScope;
        std::function<void(const QString&)> onContentChanged;
        std::function<void()> onEmptinessChanged;
        // The template session, its keys and the caret tools of this editor.
        NoteEditorTools& tools;
    };

    NoteEditorContentEditingModel(Services services, const QString& initialContent,
                                  QObject* parent = nullptr);
    ~NoteEditorContentEditingModel() override;

    [[nodiscard]] VeskoCodeEditingController& contentController() const { return *m_controller; }
    [[nodiscard]] commands::CodeLineEditingControllerAdapter& contentAdapter() const
    {
        return *m_adapter;
    }
    [[nodiscard]] engine::CodeScrollController& codeScrollController() const
    {
        return *m_codeScroll;
    }

    // The view's field and the end-of-frame queue; listening starts here and follows the
    // field while it lives. A new field replaces the old one.
    void attach(engine::CodeField* field, platform::FrameScheduler* frames);
    [[nodiscard]] engine::CodeField* field() const { return m_field; }

    // Replaces the whole text as one undo step, caret at 0, without reporting an edit.
    void reloadContent(const QString& text);
    void resetUndoHistoryBaseline();
    void requestEditorFocus();
    // Focus after the next frame, for a new note.
    void scheduleNewNoteFocusRequest();
    [[nodiscard]] bool isScrollLayoutReady() const;
    void registerScrollReadinessListener(std::function<void()> listener);
    // Looks for the first layout again for a while (a restore waits for it); the field's
    // showing does this too.
    void watchScrollReadiness();
    // Whether the user pressed or typed into the field since its text was last replaced.
    [[nodiscard]] bool userActedSinceLoad() const { return m_userActedSinceLoad; }
    void forgetUserInput() { m_userActedSinceLoad = false; }

    void captureScrollOffsetForPersistence();
    void overrideTopLineAnchor(int lineIndex, double pixelOffset);
    void overrideLastScrollOffset(double offset) { m_lastScrollOffset = offset; }
    [[nodiscard]] double lastScrollOffset() const { return m_lastScrollOffset; }
    [[nodiscard]] int lastTopLineIndex() const { return m_lastTopLineIndex; }
    [[nodiscard]] double lastTopLinePixelOffset() const { return m_lastTopLinePixelOffset; }

    // The engine's line-number indicator, set by the view whenever its gutter is built.
    void setIndicatorValueNotifier(engine::CodeIndicatorNotifier* notifier)
    {
        m_indicator = notifier;
    }
    [[nodiscard]] std::optional<int> readViewportTopUtf16Offset() const;
    void publishViewportTopOffsetNow();
    void cancelViewportTopOffsetDebounce();

    // Wired by the content controller; each may stay empty.
    std::function<void(const QList<core_bridge::AstTag>&)> scheduleToolbarContext;
    std::function<void()> schedulePreviewSync;
    std::function<void()> reapplyPendingScrollRestore;
    std::function<void()> onScrollIdle;
    // Every steady focus report (losses only after the delay), for the touch toolbars.
    std::function<void(bool)> onFocusReported;
    // The note's text was replaced without an edit (another note, a reload).
    std::function<void(const QString&)> onContentReloaded;

    // The scroll position tests and the view state read: offset and maximum, none without a
    // field.
    [[nodiscard]] std::optional<double> scrollOffset() const;
    [[nodiscard]] double maxScrollExtent() const;

    // A scroll change as the field reports it; public for tests that drive offsets directly.
    void handleScrollOffset(double offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onContentValueChanged();
    void onContentTextChanged();
    void onFocusChanged(bool focused);
    void reportFocused(bool focused);
    void captureTopLineAnchor();
    void schedulePublishViewportTopAfterFrame();
    void publishViewportTopOffsetNowImpl();
    void checkScrollReadiness();
    void onAncestorTags(const QList<core_bridge::AstTag>& tags);
    void onHeadings(const QList<MarkdownHeading>& headings);
    void onScrollStopped();
    [[nodiscard]] bool mounted() const { return !m_disposed && m_services.isMounted(); }

    Services m_services;
    std::unique_ptr<VeskoCodeEditingController> m_controller;
    std::unique_ptr<commands::CodeLineEditingControllerAdapter> m_adapter;
    std::unique_ptr<engine::CodeScrollController> m_codeScroll;
    QPointer<engine::CodeField> m_field;
    QPointer<platform::FrameScheduler> m_frames;
    engine::CodeIndicatorNotifier* m_indicator = nullptr;
    engine::Listener m_valueListener;
    engine::Listener m_textListener;
    std::unique_ptr<platform::SingleShotTimer> m_focusLossTimer;
    std::unique_ptr<platform::SingleShotTimer> m_viewportTopDebounce;
    std::unique_ptr<platform::SingleShotTimer> m_scrollIdleTimer;
    std::function<void()> m_readinessListener;
    QList<QMetaObject::Connection> m_fieldConnections;
    QString m_lastText;
    double m_lastScrollOffset = 0;
    int m_lastTopLineIndex = 0;
    double m_lastTopLinePixelOffset = 0;
    bool m_isContentEmpty = true;
    int m_readinessChecksLeft = 0;
    bool m_viewportTopPublishScheduled = false;
    bool m_dragging = false;
    bool m_userActedSinceLoad = false;
    bool m_listening = false;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor

#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::platform {
class Clock;
class FrameScheduler;
} // namespace mirt::platform

namespace mirt::editor {

class EditorPreviewSyncU16TopNotifier;
class PreviewDroveEditorAtNotifier;

// The editor's side of keeping the preview in step: at most one publication of the UTF-16
// offset at the viewport top per frame, none shortly after the preview itself moved the
// editor, and a republication two frames after a preview-driven jump.
class NoteEditorPreviewScrollSyncCoordinator final {
public:
    static constexpr std::chrono::milliseconds kEchoHoldBack{200};

    struct Services {
        platform::FrameScheduler& frames;
        platform::Clock& clock;
        std::function<bool()> isMounted;
        std::function<bool()> isSyncEnabled;
        std::function<bool()> hasScrollPosition;
        std::function<std::optional<int>()> readViewportTopUtf16Offset;
        std::function<void()> cancelViewportTopOffsetDebounce;
        std::function<void()> publishViewportTopOffsetNow;
        // Each may answer null once the state container is gone.
        std::function<EditorPreviewSyncU16TopNotifier*()> u16Top;
        std::function<PreviewDroveEditorAtNotifier*()> droveEditorAt;
    };

    explicit NoteEditorPreviewScrollSyncCoordinator(Services services);
    ~NoteEditorPreviewScrollSyncCoordinator();

    void schedulePublishEditorPreviewSyncU16();
    void flushEditorPreviewSyncAfterPreviewNavigation();

private:
    void publishScheduled();
    void publishAfterNavigation();

    Services m_services;
    bool m_publishScheduled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor

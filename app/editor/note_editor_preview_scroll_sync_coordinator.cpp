/*
 * Hands the UTF-16 offset at the editor's viewport top to the preview-sync notifier, by two
 * routes. Ordinary requests collapse into one post-frame publication, which is dropped while a
 * movement made by the preview is still recent. A preview-driven jump waits two frames instead and
 * then publishes without that hold-back. Both routes check their conditions when the callback
 * runs, not when it is requested.
 */
#include "editor/note_editor_preview_scroll_sync_coordinator.h"

#include "editor/preview_sync/editor_preview_sync_u16_top_notifier.h"
#include "editor/preview_sync/preview_drove_editor_at_notifier.h"
#include "platform/clock.h"
#include "platform/frame_scheduler.h"

namespace mirt::editor {

NoteEditorPreviewScrollSyncCoordinator::NoteEditorPreviewScrollSyncCoordinator(Services services)
    : m_services(std::move(services))
{}

NoteEditorPreviewScrollSyncCoordinator::~NoteEditorPreviewScrollSyncCoordinator()
{
    *m_alive = false;
}

void NoteEditorPreviewScrollSyncCoordinator::schedulePublishEditorPreviewSyncU16()
{
    // Further requests need no callback of their own: the offset is read when the pending one
    // runs, so it already covers them.
    if (m_publishScheduled)
        return;
    m_publishScheduled = true;
    // The callback can outlive the coordinator, so the flag is checked before `this` is touched.
    m_services.frames.addPostFrameCallback([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (const auto self = alive.lock(); self && *self)
            publishScheduled();
    });
}

void NoteEditorPreviewScrollSyncCoordinator::publishScheduled()
{
    // Cleared ahead of the early returns; otherwise one skipped publication would block every
    // later request.
    m_publishScheduled = false;
    if (!m_services.isMounted() || !m_services.isSyncEnabled())
        return;
    // The preview just moved the editor: publishing now would echo its own movement back.
    if (auto* drove = m_services.droveEditorAt ? m_services.droveEditorAt() : nullptr;
        drove != nullptr && drove->state()) {
        const qint64 since = m_services.clock.currentMSecsSinceEpoch() - *drove->state();
        // With a preview move stamped at 1000 ms, a publication at 1199 is dropped and one at 1200
        // goes through.
        if (since < kEchoHoldBack.count())
            return;
    }
    if (!m_services.hasScrollPosition())
        return;
    if (const std::optional<int> top = m_services.readViewportTopUtf16Offset()) {
        if (auto* u16 = m_services.u16Top ? m_services.u16Top() : nullptr)
            u16->setUtf16Top(*top);
    }
}

void NoteEditorPreviewScrollSyncCoordinator::flushEditorPreviewSyncAfterPreviewNavigation()
{
    m_services.cancelViewportTopOffsetDebounce();
    const std::weak_ptr<bool> alive = m_alive;
    // The jump lays out in the next frame; its position is read after that one.
    m_services.frames.addPostFrameCallback([this, alive] {
        if (const auto self = alive.lock(); !self || !*self)
            return;
        m_services.frames.addPostFrameCallback([this, alive] {
            if (const auto self = alive.lock(); self && *self)
                publishAfterNavigation();
        });
    });
}

void NoteEditorPreviewScrollSyncCoordinator::publishAfterNavigation()
{
    // The echo hold-back is left out on purpose: it would suppress the very jump being reported.
    if (!m_services.isMounted() || !m_services.hasScrollPosition() || !m_services.isSyncEnabled())
        return;
    m_services.publishViewportTopOffsetNow();
    if (const std::optional<int> top = m_services.readViewportTopUtf16Offset()) {
        if (auto* u16 = m_services.u16Top ? m_services.u16Top() : nullptr)
            u16->setUtf16Top(*top);
    }
}

} // namespace mirt::editor

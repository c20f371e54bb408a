/*
 * Keeps the preview page and the editor at the same place in the note's source, in both
 * directions. Scroll reports from the page become requests to the editor's notifiers, and changes
 * of the editor's viewport payload or top offset become script calls on the page. Two marks keep a
 * move from echoing back: the time at which the preview last drove the editor, and the source line
 * it asked for. While m_pending is set the page's reports are ignored; runPending waits until the
 * page has content, then applyInitialSync clears the flag and brings the page to the editor.
 */
#include "preview/note_preview_scroll_sync.h"

#include "editor/preview_sync/editor_preview_sync_u16_top_notifier.h"
#include "editor/preview_sync/preview_drove_editor_at_notifier.h"
#include "editor/preview_sync/preview_panel_opened_tick_notifier.h"
#include "editor/preview_sync/preview_to_editor_scroll_notifier.h"
#include "platform/clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

Q_LOGGING_CATEGORY(lcPreviewScrollSync, "mirt.preview.scroll_sync")

namespace mirt::preview {

namespace {

QString sourcePositionJson(int u16, int line)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("u16"), u16}, {QStringLiteral("line"), line}})
            .toJson(QJsonDocument::Compact));
}

} // namespace

NotePreviewScrollSync::NotePreviewScrollSync(Services services) : m_services(std::move(services)) {}

// The coroutines that use members after a wait hold a weak pointer to m_alive; it expires with
// this object and tells them to stop.
NotePreviewScrollSync::~NotePreviewScrollSync()
{
    *m_alive = false;
}

int NotePreviewScrollSync::logicalLine1FromUtf16Offset(const QString& text, int offset)
{
    const int end = std::clamp(offset, 0, int(text.size()));
    return int(QStringView(text).left(end).count(QLatin1Char('\n'))) + 1;
}

int NotePreviewScrollSync::utf16OffsetForLogicalLine1(const QString& text, int line)
{
    if (line <= 1)
        return 0;
    int seen = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') && ++seen == line - 1)
            return std::min(i + 1, int(text.size()));
    }
    return int(text.size());
}

// Accepts a script's answer as a bool, as the text "true" in either case, or as the number 1. The
// string branch returns by itself, so the text "1" is false.
bool NotePreviewScrollSync::isTruthy(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number == 1.0;
}

// Stamps the time of a move that the preview causes. It also forgets the requested line, which is
// right for a jump to an edge, where no line is asked for.
void NotePreviewScrollSync::markDroveEditor()
{
    m_requestedLine.reset();
    if (auto* drove = m_services.droveEditorAt ? m_services.droveEditorAt() : nullptr)
        drove->markDroveAt(m_services.clock.currentMSecsSinceEpoch());
}

// False when the preview has not driven the editor yet. The window's end is excluded: with a stamp
// of 1000 and a window of 400 ms, 1399 is inside and 1400 is not.
bool NotePreviewScrollSync::droveWithin(std::chrono::milliseconds window) const
{
    auto* drove = m_services.droveEditorAt ? m_services.droveEditorAt() : nullptr;
    if (drove == nullptr || !drove->state())
        return false;
    return m_services.clock.currentMSecsSinceEpoch() - *drove->state() < window.count();
}

// Both marks are set before the request goes out, so they are in place when the editor's own
// change comes back from it.
void NotePreviewScrollSync::requestEditorOffset(editor::PreviewToEditorScrollNotifier& toEditor, int offset)
{
    markDroveEditor();
    // Must follow markDroveEditor, which clears this field.
    m_requestedLine =
        logicalLine1FromUtf16Offset(m_services.currentText ? m_services.currentText() : QString(), offset);
    toEditor.requestOffset(offset);
}

// Tells whether the editor's reported offset is just its arrival where the preview sent it. If the
// requested line starts at 121, the editor may report 120, which lies on the line before; the
// distance of 1 is within the slack, so it still matches.
bool NotePreviewScrollSync::isRequestedLine(int offset) const
{
    if (!m_requestedLine)
        return false;
    const QString text = m_services.currentText ? m_services.currentText() : QString();
    // The editor reports the start of its top line, the top offset rounded to a multiple of 4,
    // which can land a code unit or two either side of it.
    constexpr int kRoundingSlack = 2;
    return logicalLine1FromUtf16Offset(text, offset) == *m_requestedLine ||
           std::abs(offset - utf16OffsetForLogicalLine1(text, *m_requestedLine)) <= kRoundingSlack;
}

// A missing callback counts as sync switched off.
bool NotePreviewScrollSync::canSync() const
{
    return m_services.isSyncEnabled && m_services.isSyncEnabled();
}

void NotePreviewScrollSync::onScrollAnchor(const QJsonValue& firstArgument)
{
    // Until the page has been brought to the editor, its position is not the reader's: the
    // shared view may still hold an earlier page, scrolled where the editor was back then.
    if (!firstArgument.isObject() || m_pending)
        return;
    auto* toEditor = m_services.toEditor ? m_services.toEditor() : nullptr;
    if (toEditor == nullptr)
        return;
    const QJsonObject object = firstArgument.toObject();
    const QString edge = object.value(QStringLiteral("edge")).toString();
    // An edge is passed on as an edge and wins over any position in the same message.
    if (edge == QLatin1String("top") || edge == QLatin1String("bottom")) {
        markDroveEditor();
        toEditor->requestEdge(edge == QLatin1String("top") ? editor::PreviewSyncEdge::top
                                                           : editor::PreviewSyncEdge::bottom);
        return;
    }
    // The exact offset is preferred; the line number is used when no finite offset came, and gives
    // the start of that line. Fractions are cut off, so 41.9 becomes 41.
    std::optional<int> offset;
    const QJsonValue u16 = object.value(QStringLiteral("u16"));
    const QJsonValue line = object.value(QStringLiteral("line"));
    if (u16.isDouble() && std::isfinite(u16.toDouble()))
        offset = int(std::trunc(u16.toDouble()));
    else if (line.isDouble() && std::isfinite(line.toDouble()))
        offset = utf16OffsetForLogicalLine1(m_services.currentText ? m_services.currentText() : QString(),
                                            int(std::trunc(line.toDouble())));
    if (!offset)
        return;
    requestEditorOffset(*toEditor, *offset);
}

// Unlike an anchor, a knot carries its position in `u16` alone. An argument that is not an object
// yields no such number and is dropped by the same test.
void NotePreviewScrollSync::onScrollKnot(const QJsonValue& firstArgument)
{
    if (m_pending)
        return;
    const QJsonValue u16 = firstArgument.toObject().value(QStringLiteral("u16"));
    if (!u16.isDouble() || !std::isfinite(u16.toDouble()))
        return;
    auto* toEditor = m_services.toEditor ? m_services.toEditor() : nullptr;
    if (toEditor == nullptr)
        return;
    requestEditorOffset(*toEditor, int(std::trunc(u16.toDouble())));
}

void NotePreviewScrollSync::onViewportPayloadChanged()
{
    auto* payload = m_services.viewportPayload ? m_services.viewportPayload() : nullptr;
    if (payload == nullptr || !canSync())
        return;
    const editor::EditorViewportSyncPayload current = payload->state();
    // The previous edge state is kept before it is overwritten, because leaving an edge shows only
    // in the comparison of the two. A payload with sequence 0 carries no position and resets the
    // state to "not at an edge".
    const bool wasAtEdge = m_lastPayloadAtEdge;
    m_lastPayloadAtEdge = current.sequence > 0 && (current.atTop || current.atBottom);
    if (current.sequence == 0)
        return;
    if (!m_lastPayloadAtEdge) {
        // Positions between the edges travel as the top offset, which is held back while the
        // payload still says "at an edge". Leaving the edge in one jump publishes that offset
        // before this payload, so the payload's own position is sent now or the preview would
        // stay at the edge; not when the preview itself moved the editor off the edge.
        if (wasAtEdge && !droveWithin(kAnchorHoldBack))
            (void)applyTopOffsetToPage(current.utf16Offset);
        return;
    }
    (void)pushAnchorToPage(current);
}

// Sends the top offset while the editor is between the edges. At an edge the payload's own message
// moves the page, and an offset sent as well would compete with it.
void NotePreviewScrollSync::onTopOffsetChanged()
{
    auto* top = m_services.u16Top ? m_services.u16Top() : nullptr;
    if (top == nullptr || !top->state() || !canSync())
        return;
    auto* payload = m_services.viewportPayload ? m_services.viewportPayload() : nullptr;
    if (payload != nullptr && payload->state().sequence > 0 &&
        (payload->state().atTop || payload->state().atBottom))
        return;
    (void)applyTopOffsetToPage(*top->state());
}

// Sends an edge by name and any other position as offset plus line. Within the hold-back after the
// preview drove the editor the call is dropped, not delayed. No member is used after the wait, so
// no liveness test is needed.
QCoro::Task<void> NotePreviewScrollSync::pushAnchorToPage(editor::EditorViewportSyncPayload payload)
{
    if (!m_services.hasPage() || !m_services.isMounted() || droveWithin(kAnchorHoldBack))
        co_return;
    QString script;
    if (payload.atTop) {
        script = QStringLiteral("window.syncPreviewScrollEdge && window.syncPreviewScrollEdge('top')");
    } else if (payload.atBottom) {
        script = QStringLiteral("window.syncPreviewScrollEdge && window.syncPreviewScrollEdge('bottom')");
    } else {
        const QString text = m_services.currentText ? m_services.currentText() : QString();
        // The test before the call makes the script do nothing on a page that does not define the
        // function.
        script = QStringLiteral("window.syncPreviewScrollToSource && window.syncPreviewScrollToSource(%1)")
                     .arg(sourcePositionJson(payload.utf16Offset,
                                             logicalLine1FromUtf16Offset(text, payload.utf16Offset)));
    }
    try {
        (void)co_await m_services.evaluate(script);
    } catch (const std::exception& error) {
        qCWarning(lcPreviewScrollSync) << "sending the editor's anchor failed:" << error.what();
    }
}

// Moves the page to an offset in the source, unless the preview has just driven the editor or the
// offset is the one it asked for.
QCoro::Task<void> NotePreviewScrollSync::applyTopOffsetToPage(int offset)
{
    if (!m_services.hasPage() || !m_services.isMounted() || droveWithin(kTopOffsetHoldBack))
        co_return;
    // A busy machine can report the editor's arrival after the hold-back; the page is there.
    if (isRequestedLine(offset))
        co_return;
    // The editor has moved elsewhere, so the old request is spent; without this a later return to
    // that line would be taken for an arrival and not sent.
    m_requestedLine.reset();
    try {
        (void)co_await m_services.evaluate(
            QStringLiteral("window.veskoSetPreviewScrollFromSourceU16 && "
                           "window.veskoSetPreviewScrollFromSourceU16(%1)")
                .arg(offset));
    } catch (const std::exception& error) {
        qCWarning(lcPreviewScrollSync) << "sending the editor's top offset failed:" << error.what();
    }
}

// Carries out the first sync once the page is ready for it. Each early exit here leaves m_pending
// as it is, so a later call can try again.
QCoro::Task<void> NotePreviewScrollSync::runPending()
{
    const std::weak_ptr<bool> alive = m_alive;
    if (!m_pending || !m_services.isMounted() || !canSync())
        co_return;
    // A live update is still due, and syncing now would place the page by content that is about to
    // be replaced.
    if (m_services.isLiveTimerRunning && m_services.isLiveTimerRunning())
        co_return;
    if (!m_services.hasPage())
        co_return;
    if (auto* tick = m_services.openedTick ? m_services.openedTick() : nullptr)
        tick->tick();
    co_await m_services.waitFrames(kSettleFrames);
    // Conditions can change during the frames waited, so they are tested again. The liveness test
    // comes first because the others read members.
    if (!alive.lock() || !m_pending || !m_services.isMounted() || !canSync() || !m_services.hasPage())
        co_return;
    bool ready = false;
    try {
        const QVariant filled = co_await m_services.evaluate(QStringLiteral(
            "(function(){var r=document.getElementById('preview-root');"
            "return !!(r && r.firstElementChild);})()"));
        if (!alive.lock())
            co_return;
        if (!isTruthy(filled))
            co_return; // stays pending until a fragment fills the page
        // The scroll knots are rebuilt for the content now in the page before a position is sent;
        // the script waits for that to finish.
        co_await m_services.runAsync(QStringLiteral(
            "if (window.veskoRebuildBlockScrollKnotsAndWait) {"
            " await window.veskoRebuildBlockScrollKnotsAndWait(); }"));
        ready = true;
    } catch (const std::exception& error) {
        qCWarning(lcPreviewScrollSync) << "preparing the initial scroll sync failed:" << error.what();
    }
    // After an error `ready` is still false, so the sync is not applied and remains pending.
    if (!ready || !alive.lock())
        co_return;
    co_await applyInitialSync();
}

QCoro::Task<void> NotePreviewScrollSync::applyInitialSync()
{
    const std::weak_ptr<bool> alive = m_alive;
    if (!m_pending || !m_services.isMounted() || !canSync())
        co_return;
    // Cleared before the waits below, so a second run that resumes meanwhile finds nothing to do,
    // and scroll reports from the page count from here on.
    m_pending = false;
    auto* payloadHolder = m_services.viewportPayload ? m_services.viewportPayload() : nullptr;
    const QString text = m_services.currentText ? m_services.currentText() : QString();
    // Without a published payload the top offset is the fallback. It is sent directly, so the
    // hold-back checks of applyTopOffsetToPage do not apply to it.
    if (payloadHolder == nullptr || payloadHolder->state().sequence == 0) {
        auto* top = m_services.u16Top ? m_services.u16Top() : nullptr;
        if (top == nullptr || !top->state())
            co_return;
        try {
            (void)co_await m_services.evaluate(
                QStringLiteral("window.syncPreviewScrollToSource && window.syncPreviewScrollToSource(%1)")
                    .arg(sourcePositionJson(*top->state(), logicalLine1FromUtf16Offset(text, *top->state()))));
        } catch (const std::exception& error) {
            qCWarning(lcPreviewScrollSync) << "the initial scroll sync failed:" << error.what();
        }
        co_return;
    }
    // A copy, so both steps below aim at the same position even if the editor publishes a new one
    // during the waits.
    const editor::EditorViewportSyncPayload payload = payloadHolder->state();
    co_await pushAnchorToPage(payload);
    // An edge needs no second step; a position in between is refined after the layout has settled.
    if (!alive.lock() || payload.atTop || payload.atBottom)
        co_return;
    try {
        co_await m_services.waitFrames(kSettleFrames);
        if (!alive.lock() || !m_services.isMounted())
            co_return;
        co_await m_services.runAsync(QStringLiteral(
            "if (window.veskoRebuildBlockScrollKnotsAndWait) {"
            " await window.veskoRebuildBlockScrollKnotsAndWait(); }"));
        if (!alive.lock())
            co_return;
        // Goes through the hold-back, so a reader who scrolled the preview during the waits is not
        // pulled back.
        co_await applyTopOffsetToPage(payload.utf16Offset);
    } catch (...) {
        // The next scroll of either side brings them together again.
    }
}

} // namespace mirt::preview

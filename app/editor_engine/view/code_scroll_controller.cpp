/*
 * Forwards a host's scroll queries and commands to the field currently reached through the editor
 * key, looking it up anew on each call because it can go away. Layout changes travel the other
 * way, from the editor to the host's listener, through a callback on the field's frame scheduler.
 */
#include "editor_engine/view/code_scroll_controller.h"

#include "editor_engine/model/code_editor_key.h"
#include "editor_engine/view/code_field.h"
#include "platform/frame_scheduler.h"

namespace mirt::engine {

CodeScrollController::~CodeScrollController()
{
    *m_alive = false;
}

CodeField* CodeScrollController::field() const
{
    return m_editorKey ? dynamic_cast<CodeField*>(m_editorKey->field()) : nullptr;
}

std::optional<int> CodeScrollController::firstVisibleLineIndex() const
{
    CodeField* f = field();
    if (!f)
        return std::nullopt;
    return f->scroller().firstVisibleLineIndex();
}

std::optional<double> CodeScrollController::firstVisibleLinePixelOffset() const
{
    CodeField* f = field();
    if (!f)
        return std::nullopt;
    return f->scroller().firstVisibleLinePixelOffset();
}

std::optional<double> CodeScrollController::pixelOffsetForLine(int line, double residual) const
{
    CodeField* f = field();
    if (!f)
        return std::nullopt;
    return f->scroller().pixelOffsetForLine(line, residual);
}

void CodeScrollController::makeTop(const CodeLinePosition& position)
{
    if (CodeField* f = field())
        f->makePositionTop(position);
}

std::optional<int> CodeScrollController::verticalOffset() const
{
    CodeField* f = field();
    if (!f)
        return std::nullopt;
    return f->scroller().verticalPixels();
}

void CodeScrollController::jumpVertical(double pixels)
{
    if (CodeField* f = field())
        f->scroller().jumpVertical(pixels);
}

// Several calls before the frame ends give one listener call, since m_framePending turns the later
// ones away. The flag is cleared before the listener runs, so a layout change it causes can
// schedule another. The listener is tested again because dispose may have dropped it meanwhile.
void CodeScrollController::notifyLayoutChanged()
{
    CodeField* f = field();
    if (!m_layoutListener || m_framePending || !f)
        return;
    m_framePending = true;
    std::weak_ptr<bool> alive = m_alive;
    // The callback can outlive this object, so it checks the alive token before touching any
    // member.
    f->scheduler().addPostFrameCallback([this, alive] {
        const auto token = alive.lock();
        if (!token || !*token)
            return;
        m_framePending = false;
        if (m_layoutListener)
            m_layoutListener();
    });
}

void CodeScrollController::notifyFirstLayoutReady()
{
    m_firstLayoutReady = true;
}

// With the key gone, field() returns null and the queries answer none.
void CodeScrollController::dispose()
{
    m_editorKey.reset();
    m_layoutListener = nullptr;
    m_floatingCursorHandler = nullptr;
}

} // namespace mirt::engine

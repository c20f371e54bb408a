/*
 * Shows a controller that works in lines as one with a single text and linear offsets. Values are
 * converted on each call and none are kept here, so both sides agree after every change. The
 * controller's notifications are passed on to this object's own listeners. Once detached, reads
 * give empty values and changes are dropped.
 */
#include "editor/code_line_editing_controller_adapter.h"

#include "editor/code_line_offset_utils.h"
#include "editor/vesko_code_editing_controller.h"

namespace mirt::editor {

CodeLineEditingControllerAdapter::CodeLineEditingControllerAdapter(
    VeskoCodeEditingController& controller)
    : m_controller(&controller)
{
    // Kept as a member because detach has to hand the same listener back for removal.
    m_relay = engine::makeListener([this] { m_listeners.notifyListeners(); });
    m_controller->addListener(m_relay);
}

CodeLineEditingControllerAdapter::~CodeLineEditingControllerAdapter()
{
    detach();
}

// May be called early and more than once; after the first call the destructor finds nothing left
// to do.
void CodeLineEditingControllerAdapter::detach()
{
    if (!m_controller)
        return;
    m_controller->removeListener(m_relay);
    m_controller = nullptr;
}

QString CodeLineEditingControllerAdapter::text() const
{
    return m_controller ? m_controller->text() : QString();
}

engine::TextEditingValue CodeLineEditingControllerAdapter::value() const
{
    if (!m_controller)
        return {};
    return {m_controller->text(), selection(), engine::TextRange::empty()};
}

void CodeLineEditingControllerAdapter::setValue(const engine::TextEditingValue& value)
{
    if (!m_controller)
        return;
    const engine::CodeLines lines = VeskoCodeEditingController::linesOfText(value.text);
    // The selection is converted against the new lines, not the controller's current ones, whose
    // offsets may differ. The composing range of the given value is not carried over.
    m_controller->setValue(
        {lines, codeLineSelectionFromTextSelection(lines, value.selection), engine::TextRange::empty()});
}

engine::TextSelection CodeLineEditingControllerAdapter::selection() const
{
    if (!m_controller)
        return engine::TextSelection::collapsed(0);
    return textSelectionFromCodeLineSelection(m_controller->codeLines(), m_controller->selection());
}

void CodeLineEditingControllerAdapter::setSelection(const engine::TextSelection& selection)
{
    if (!m_controller)
        return;
    m_controller->setSelection(
        codeLineSelectionFromTextSelection(m_controller->codeLines(), selection));
}

void CodeLineEditingControllerAdapter::runRevocableOp(const std::function<void()>& operation)
{
    if (m_controller)
        m_controller->runRevocableOp(operation);
    else
        operation();
}

engine::CodeLinePosition CodeLineEditingControllerAdapter::positionAt(int offset) const
{
    if (!m_controller)
        return {};
    return lineIndexOffsetFromLinearOffset(m_controller->codeLines(), offset);
}

uint64_t CodeLineEditingControllerAdapter::latestContentHash() const
{
    return m_controller ? m_controller->latestContentHash() : 0;
}

void CodeLineEditingControllerAdapter::addListener(const engine::Listener& listener)
{
    m_listeners.addListener(listener);
}

void CodeLineEditingControllerAdapter::removeListener(const engine::Listener& listener)
{
    m_listeners.removeListener(listener);
}

} // namespace mirt::editor

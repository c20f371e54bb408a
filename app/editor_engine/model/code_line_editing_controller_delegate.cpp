/*
 * Handles the parts of forwarding that need state: which target is in use and which listeners must
 * follow it. A listener is kept both here and on the target, so a swap or the target's destruction
 * can register the same list elsewhere in the same order.
 */
#include "editor_engine/model/code_line_editing_controller_delegate.h"

#include <QtGlobal>
#include <algorithm>

namespace mirt::engine {

CodeLineEditingControllerDelegate::CodeLineEditingControllerDelegate(
    CodeLineEditingController* target)
    : m_delegate(target), m_targetDestroyed(makeListener([this] { onTargetDestroyed(); }))
{
    Q_ASSERT(target);
    m_delegate->addDestructionListener(m_targetDestroyed);
}

CodeLineEditingControllerDelegate::~CodeLineEditingControllerDelegate()
{
    // Without this, a target that outlives the delegate would call into a destroyed object.
    m_delegate->removeDestructionListener(m_targetDestroyed);
}

void CodeLineEditingControllerDelegate::onTargetDestroyed()
{
    // The target's listener list is gone with it: ours only need a new home.
    m_orphanTarget = CodeLineEditingController::create();
    m_delegate = m_orphanTarget.get();
    if (m_editorKey)
        m_delegate->bindEditor(m_editorKey);
    if (m_clipboard)
        m_delegate->setClipboard(m_clipboard);
    for (const Listener& listener : m_listeners)
        m_delegate->addListener(listener);
    if (m_onTargetReplaced)
        m_onTargetReplaced();
}

void CodeLineEditingControllerDelegate::setDelegate(CodeLineEditingController* target)
{
    Q_ASSERT(target);
    if (!target || target == m_delegate)
        return;
    // The previous target no longer serves this editor; its listeners of ours go with it.
    for (const Listener& listener : m_listeners)
        m_delegate->removeListener(listener);
    m_delegate->removeDestructionListener(m_targetDestroyed);
    for (const Listener& listener : m_listeners)
        target->addListener(listener);
    target->addDestructionListener(m_targetDestroyed);
    m_delegate = target;
    m_orphanTarget.reset();
    m_delegate->notifyListeners();
}

void CodeLineEditingControllerDelegate::addListener(const Listener& listener)
{
    m_listeners.push_back(listener);
    m_delegate->addListener(listener);
}

void CodeLineEditingControllerDelegate::removeListener(const Listener& listener)
{
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    // Takes out one entry; a listener added twice stays listed once.
    if (it != m_listeners.end())
        m_listeners.erase(it);
    m_delegate->removeListener(listener);
}

void CodeLineEditingControllerDelegate::dispose()
{
    m_listeners.clear();
    m_delegate->dispose();
}

} // namespace mirt::engine

#include "editor_engine/model/code_line_editing_controller_delegate.h"

#include <QtGlobal>
#include <algorithm>

namespace mirt::engine {

CodeLineEditingControllerDelegate::CodeLineEditingControllerDelegate(
    CodeLineEditingController* target)
    : m_delegate(target)
{
    Q_ASSERT(target);
}

void CodeLineEditingControllerDelegate::setDelegate(CodeLineEditingController* target)
{
    Q_ASSERT(target);
    if (!target || target == m_delegate)
        return;
    // The previous target no longer serves this editor; its listeners of ours go with it.
    for (const Listener& listener : m_listeners)
        m_delegate->removeListener(listener);
    for (const Listener& listener : m_listeners)
        target->addListener(listener);
    m_delegate = target;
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

#include "editor_engine/model/code_line_editing_cache.h"

#include "editor_engine/model/code_line_editing_controller.h"

CodeLineEditingCache::CodeLineEditingCache(CodeLineEditingController& controller)
    : m_controller(controller), m_listener(makeListener([this] { onValueChanged(); }))
{
    m_controller.addListener(m_listener);
    m_records.push_back(m_controller.value());
}

CodeLineEditingCache::~CodeLineEditingCache()
{
    dispose();
}

void CodeLineEditingCache::dispose()
{
    if (!m_listener)
        return;
    m_controller.removeListener(m_listener);
    m_listener.reset();
}

void CodeLineEditingCache::onValueChanged()
{
    const CodeLineEditingValue& value = m_controller.value();
    if (m_records[m_current] == value)
        return;
    const bool newest = m_current + 1 == m_records.size();
    if (newest && m_records.size() > 1) {
        if (!m_markNewRecord) {
            m_records[m_current] = value;
            return;
        }
        m_markNewRecord = false;
    }
    appendRecord(value);
}

void CodeLineEditingCache::appendRecord(const CodeLineEditingValue& value)
{
    // Records newer than the current one can no longer be reached.
    m_records.erase(m_records.begin() + std::ptrdiff_t(m_current) + 1, m_records.end());
    m_records.push_back(value);
    if (m_records.size() > std::size_t(kMaxRecords))
        m_records.pop_front();
    m_current = m_records.size() - 1;
}

void CodeLineEditingCache::undo()
{
    if (!canUndo())
        return;
    --m_current;
    m_controller.setValue(m_records[m_current]);
}

void CodeLineEditingCache::redo()
{
    if (!canRedo())
        return;
    ++m_current;
    m_controller.setValue(m_records[m_current]);
}

void CodeLineEditingCache::clearHistory()
{
    m_records.clear();
    m_records.push_back(m_controller.value());
    m_current = 0;
    m_markNewRecord = false;
}

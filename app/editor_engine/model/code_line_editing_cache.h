#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_editing_value.h"

#include <deque>

class CodeLineEditingController;

// The undo history of one editing controller. It records whole editing values (unchanged lines
// are shared between records), decides for each change whether it opens a new record or
// updates the newest one, and moves the controller between records on undo and redo.
class CodeLineEditingCache final {
public:
    // Bounds the history so that a long session cannot exhaust memory; the oldest records go
    // first.
    static constexpr int kMaxRecords = 1000;

    // Registers its listener on the controller (which must have no listener yet, so that the
    // history hears every change first) and records the current value.
    explicit CodeLineEditingCache(CodeLineEditingController& controller);
    CodeLineEditingCache(const CodeLineEditingCache&) = delete;
    CodeLineEditingCache& operator=(const CodeLineEditingCache&) = delete;
    ~CodeLineEditingCache();

    void markNewRecord(bool mark) { m_markNewRecord = mark; }
    [[nodiscard]] bool isNewRecordMarked() const { return m_markNewRecord; }

    [[nodiscard]] bool canUndo() const { return m_current > 0; }
    [[nodiscard]] bool canRedo() const { return m_current + 1 < m_records.size(); }
    void undo();
    void redo();
    // One record holding the current value; the value itself is untouched and nobody is told.
    void clearHistory();
    // Stops listening; the history records nothing afterwards.
    void dispose();

    [[nodiscard]] int recordCount() const { return int(m_records.size()); }

private:
    void onValueChanged();
    void appendRecord(const CodeLineEditingValue& value);

    CodeLineEditingController& m_controller;
    Listener m_listener;
    std::deque<CodeLineEditingValue> m_records;
    std::size_t m_current = 0;
    bool m_markNewRecord = false;
};

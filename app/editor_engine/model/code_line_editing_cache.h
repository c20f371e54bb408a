#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_editing_value.h"

#include <QtGlobal>
#include <deque>

namespace mirt::engine {

class CodeLineEditingController;

// The undo history of one editing controller. It records whole editing values (unchanged lines
// are shared between records), decides for each change whether it opens a new record or
// updates the newest one, and moves the controller between records on undo and redo.
//
// The history is bounded so that a long session cannot exhaust memory: by a number of records
// and by an estimate of the memory that the records hold beyond the newest one (the text and
// line storage that no later record shares). The oldest records go first; the newest two always
// stay, so that the latest step can be undone however large it is.
class CodeLineEditingCache final {
public:
    static constexpr int kMaxRecords = 1000;
    static constexpr qint64 kMaxBytes = qint64(64) * 1024 * 1024;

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

    // Tightens or loosens the bounds (at least two records); applied from the next record on.
    void setLimits(int maxRecords, qint64 maxBytes);
    [[nodiscard]] int recordCount() const { return int(m_records.size()); }
    // The estimated memory the records hold beyond the newest one.
    [[nodiscard]] qint64 retainedBytes() const { return m_retainedBytes; }

    // Estimated bytes of line storage and text that `lines` holds and `next` does not share.
    [[nodiscard]] static qint64 bytesNotSharedWith(const CodeLines& lines, const CodeLines& next);

private:
    struct Record {
        CodeLineEditingValue value;
        // What this record holds that the record after it does not; 0 for the newest.
        qint64 ownBytes = 0;
    };

    void onValueChanged();
    void appendRecord(const CodeLineEditingValue& value);
    void setOwnBytes(std::size_t index, qint64 bytes);

    CodeLineEditingController& m_controller;
    Listener m_listener;
    std::deque<Record> m_records;
    std::size_t m_current = 0;
    qint64 m_retainedBytes = 0;
    int m_maxRecords = kMaxRecords;
    qint64 m_maxBytes = kMaxBytes;
    bool m_markNewRecord = false;
};

} // namespace mirt::engine

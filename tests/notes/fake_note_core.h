/*
 * Every listing call goes through one coroutine, which records the arguments, takes the next
 * queued page and gate, and only then waits. The change calls share a second one, which either
 * throws or notes one line of text. QCoro tasks start running when they are called, so page,
 * failure flag and gate are fixed in the order of the calls. A test can therefore overlap two
 * listings and release them in either order without mixing up their pages. Queues and flags have
 * to be set before the call they are meant for.
 */
#pragma once
// A core that answers the note list's calls from pages the test queues, records every call
// and can hold an answer back until the test opens its gate.

#include "../spaces/test_gate.h"
#include "core_bridge/core_lib_api.h"
#include "vesko/wire/errors.h"

#include <deque>
#include <vector>

namespace mirt::testing {

struct ListCall {
    // "list", "search" or "deleted".
    QString operation;
    core_bridge::NoteListArgs args;
    std::optional<QString> query;
};

// Numbering starts at from, so rowsOf("t", 50, 50) gives t50 to t99, the page that follows
// rowsOf("t", 50). A count of 0 gives an empty page.
inline std::vector<core_bridge::NoteItem> rowsOf(const QString& prefix, int count, int from = 0)
{
    std::vector<core_bridge::NoteItem> rows;
    for (int i = from; i < from + count; ++i) {
        core_bridge::NoteItem item;
        item.id = prefix + QString::number(i);
        item.title = QStringLiteral("Title ") + item.id;
        rows.push_back(item);
    }
    return rows;
}

class FakeNoteCore final : public core_bridge::CoreLibApi {
public:
    std::vector<ListCall> calls;
    // Answered in order, one per listing call; an empty page once none is left.
    std::deque<std::vector<core_bridge::NoteItem>> pages;
    // Held back in order, one per listing call, while any is left.
    std::deque<Gate*> holds;
    bool failListing = false;
    bool failChange = false;
    QStringList changes;

    QCoro::Task<core_bridge::NoteListOut> noteList(core_bridge::NoteListArgs args) override
    {
        return answer({QStringLiteral("list"), std::move(args), std::nullopt});
    }
    QCoro::Task<core_bridge::NoteListOut> noteSearch(core_bridge::NoteListArgs args,
                                                     std::optional<QString> query) override
    {
        return answer({QStringLiteral("search"), std::move(args), std::move(query)});
    }
    QCoro::Task<core_bridge::NoteListOut> noteListDeleted(std::optional<QString> cursor) override
    {
        return answer({QStringLiteral("deleted"), core_bridge::NoteListArgs{.cursor = cursor},
                       std::nullopt});
    }
    QCoro::Task<void> noteDelete(QStringList noteIds) override
    {
        return change(QStringLiteral("delete ") + noteIds.join(','));
    }
    QCoro::Task<void> noteDeletePermanent(QStringList noteIds) override
    {
        return change(QStringLiteral("deletePermanent ") + noteIds.join(','));
    }
    QCoro::Task<void> noteRestoreDelete(QStringList noteIds) override
    {
        return change(QStringLiteral("restore ") + noteIds.join(','));
    }
    QCoro::Task<void> noteMaskAsPinned(QString noteId, bool pinned) override
    {
        return change(QStringLiteral("pin ") + noteId + (pinned ? "=1" : "=0"));
    }

private:
    QCoro::Task<core_bridge::NoteListOut> answer(ListCall call)
    {
        // Recorded before any wait, so a call held at its gate can already be seen in calls.
        calls.push_back(call);
        std::vector<core_bridge::NoteItem> page;
        // A call that is going to fail uses up a queued page as well.
        if (!pages.empty()) {
            page = std::move(pages.front());
            pages.pop_front();
        }
        // Copied before the wait: changing failListing while the gate is closed does not alter
        // this answer.
        const bool fail = failListing;
        Gate* gate = nullptr;
        if (!holds.empty()) {
            gate = holds.front();
            holds.pop_front();
        }
        if (gate != nullptr) {
            co_await gate->wait();
        }
        if (fail) {
            throw vesko::wire::CoreCallException(QStringLiteral("listing refused"));
        }
        co_return core_bridge::NoteListOut{core_bridge::CoreList<core_bridge::NoteItem>(
                                               std::move(page)),
                                           std::nullopt};
    }

    QCoro::Task<void> change(QString what)
    {
        // Thrown before the change is noted, so changes holds only what the core accepted.
        if (failChange) {
            throw vesko::wire::CoreCallException(QStringLiteral("change refused"));
        }
        changes << what;
        co_return;
    }
};

} // namespace mirt::testing

#pragma once

#include "core_bridge/note_records.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mirt::notes {

// The rows of the note list: an immutable sequence held in shared pages. Appending a page
// shares every page already held (and, for the newest sequence, the index of pages too), and
// changing one row copies only the page that holds it, so a list of 100,000 rows grows and
// patches without copying its rows. Values may be copied freely, but only on one thread.
class NoteRows final {
public:
    using Item = core_bridge::NoteItem;

    NoteRows() = default;
    explicit NoteRows(std::vector<Item> rows);

    [[nodiscard]] qsizetype size() const noexcept { return m_size; }
    [[nodiscard]] bool isEmpty() const noexcept { return m_size == 0; }
    [[nodiscard]] const Item& at(qsizetype index) const;
    [[nodiscard]] const Item& operator[](qsizetype index) const { return at(index); }
    // The index of the first row with the id; -1 when there is none.
    [[nodiscard]] qsizetype indexOf(const QString& id) const;

    // New sequences; this one stays as it is.
    [[nodiscard]] NoteRows appended(std::vector<Item> page) const;
    [[nodiscard]] NoteRows prepended(Item item) const;
    // The row put at `index` (clamped to the rows); copies only the page it lands in.
    [[nodiscard]] NoteRows inserted(qsizetype index, Item item) const;
    [[nodiscard]] NoteRows replaced(qsizetype index, Item item) const;
    [[nodiscard]] NoteRows removedAt(qsizetype index) const;
    // Without the rows for which `drop` holds; shares the pages that lose nothing.
    [[nodiscard]] NoteRows removedIf(const std::function<bool(const Item&)>& drop) const;
    // Every row for which `change` answers a new row is replaced by it.
    [[nodiscard]] NoteRows
    mapped(const std::function<std::optional<Item>(const Item&)>& change) const;

    // The spans of rows [first, last] among `before`'s rows that this sequence may hold
    // differently: whole pages that are not the very same page at the same place. Compares
    // pages by identity, so a page appended to `before` reports nothing.
    [[nodiscard]] std::vector<std::pair<qsizetype, qsizetype>>
    changedSince(const NoteRows& before) const;

    [[nodiscard]] std::vector<Item> toVector() const;
    [[nodiscard]] QStringList ids() const;

    template <class Visit> void forEach(Visit visit) const
    {
        for (qsizetype p = 0; p < m_pageCount; ++p) {
            for (const Item& item : *m_store->pages[static_cast<size_t>(p)].rows) {
                visit(item);
            }
        }
    }

    // Equal when both hold the very same pages, compared by identity: comparing two states
    // never walks the rows.
    friend bool operator==(const NoteRows& a, const NoteRows& b) noexcept
    {
        return a.m_size == b.m_size &&
               (a.m_store == b.m_store ? a.m_pageCount == b.m_pageCount : a.samePages(b));
    }

private:
    struct Page {
        std::shared_ptr<const std::vector<Item>> rows;
        // The index of the page's first row in the whole sequence.
        qsizetype start = 0;
    };
    using Pages = std::vector<Page>;
    // The index of pages, shared by a sequence and those appended to it. It only ever grows:
    // each sequence sees its own first m_pageCount pages, which never change.
    struct Store {
        Pages pages;
    };

    explicit NoteRows(Pages pages);
    [[nodiscard]] Pages pagesCopy() const;
    // The position of the page holding `index` among this sequence's pages.
    [[nodiscard]] size_t pageOf(qsizetype index) const;
    [[nodiscard]] bool samePages(const NoteRows& other) const noexcept;

    std::shared_ptr<Store> m_store = std::make_shared<Store>();
    qsizetype m_pageCount = 0;
    qsizetype m_size = 0;
};

// The ids of a sequence of rows, to tell whether a page repeats a row already held. Following
// a sequence that grows by pages costs only the new rows; any other change reads the rows
// afresh.
class NoteRowIds final {
public:
    [[nodiscard]] const QSet<QString>& of(const NoteRows& rows);

private:
    NoteRows m_rows;
    QSet<QString> m_ids;
};

} // namespace mirt::notes

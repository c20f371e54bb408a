/*
 * Derives a changed sequence by copying the list of pages, which holds pointers and not rows, and
 * putting a fresh vector in place of each page that changes. The constructor from pages then drops
 * emptied pages and recounts the starts, so the editing methods leave the starts stale until then.
 * Appending goes another way and may push onto an index that other sequences share, which is why
 * reads stop at m_pageCount and not at the end of the vector.
 */
#include "notes/note_rows.h"

#include <algorithm>
#include <stdexcept>

namespace mirt::notes {

namespace {

using Item = NoteRows::Item;

std::shared_ptr<const std::vector<Item>> shared(std::vector<Item> rows)
{
    return std::make_shared<const std::vector<Item>>(std::move(rows));
}

} // namespace

NoteRows::NoteRows(std::vector<Item> rows)
{
    if (!rows.empty()) {
        // The size is read before the rows are moved away; an empty vector adds no page, so a page
        // held here has at least one row.
        m_size = static_cast<qsizetype>(rows.size());
        m_store->pages.push_back(Page{shared(std::move(rows)), 0});
        m_pageCount = 1;
    }
}

NoteRows::NoteRows(Pages pages)
{
    // Empty pages are dropped and the starts counted afresh.
    Pages& kept = m_store->pages;
    kept.reserve(pages.size());
    for (Page& page : pages) {
        if (!page.rows->empty()) {
            // m_size doubles as the running start: pages of 3, 0 and 2 rows give starts 0 and 3
            // and a size of 5.
            page.start = m_size;
            m_size += static_cast<qsizetype>(page.rows->size());
            kept.push_back(std::move(page));
        }
    }
    m_pageCount = static_cast<qsizetype>(kept.size());
}

NoteRows::Pages NoteRows::pagesCopy() const
{
    return Pages(m_store->pages.begin(), m_store->pages.begin() + m_pageCount);
}

bool NoteRows::samePages(const NoteRows& other) const noexcept
{
    if (m_pageCount != other.m_pageCount) {
        return false;
    }
    // Starts need no comparison: the same pages in the same order begin at the same rows.
    for (qsizetype p = 0; p < m_pageCount; ++p) {
        if (m_store->pages[static_cast<size_t>(p)].rows !=
            other.m_store->pages[static_cast<size_t>(p)].rows) {
            return false;
        }
    }
    return true;
}

std::vector<std::pair<qsizetype, qsizetype>> NoteRows::changedSince(const NoteRows& before) const
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype p = 0; p < before.m_pageCount; ++p) {
        const Page& old = before.m_store->pages[static_cast<size_t>(p)];
        const qsizetype count = static_cast<qsizetype>(old.rows->size());
        if (count == 0) {
            continue;
        }
        // The start counts too, because a page that moved holds its rows at other indexes. With
        // three pages of 50 rows, replacing row 60 reports [50, 99], while removing it also shifts
        // the third page to 99 and reports [50, 149].
        const bool same = p < m_pageCount &&
                          m_store->pages[static_cast<size_t>(p)].rows == old.rows &&
                          m_store->pages[static_cast<size_t>(p)].start == old.start;
        if (same) {
            continue;
        }
        const qsizetype last = old.start + count - 1;
        if (!spans.empty() && spans.back().second + 1 == old.start) {
            spans.back().second = last;
        } else {
            spans.emplace_back(old.start, last);
        }
    }
    return spans;
}

size_t NoteRows::pageOf(qsizetype index) const
{
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("note row index out of range");
    }
    const auto begin = m_store->pages.begin();
    // Finds the first page that starts after the index and steps back one. With starts 0, 50 and
    // 100, index 50 stops at the third page and yields the second. The range check above and a
    // first start of 0 keep the step back from going below zero.
    const auto after =
        std::upper_bound(begin, begin + m_pageCount, index,
                         [](qsizetype wanted, const Page& page) { return wanted < page.start; });
    return static_cast<size_t>(after - begin) - 1;
}

// The reference points into the page, so it lasts only while some sequence still holds that page.
const Item& NoteRows::at(qsizetype index) const
{
    const Page& page = m_store->pages[pageOf(index)];
    return (*page.rows)[static_cast<size_t>(index - page.start)];
}

qsizetype NoteRows::indexOf(const QString& id) const
{
    for (qsizetype p = 0; p < m_pageCount; ++p) {
        const Page& page = m_store->pages[static_cast<size_t>(p)];
        const auto found = std::find_if(page.rows->begin(), page.rows->end(),
                                        [&](const Item& item) { return item.id == id; });
        if (found != page.rows->end()) {
            return page.start + (found - page.rows->begin());
        }
    }
    return -1;
}

NoteRows NoteRows::appended(std::vector<Item> page) const
{
    if (page.empty()) {
        return *this;
    }
    NoteRows next;
    // Only the sequence that reaches the end of the index may extend it. If A has 2 pages and B
    // was appended to it, the index holds 3, so a second append to A copies A's 2 page entries and
    // leaves B's third page alone.
    if (static_cast<qsizetype>(m_store->pages.size()) == m_pageCount) {
        // Nothing was appended to this sequence yet: the index grows in place, unseen by the
        // sequences that share it.
        next.m_store = m_store;
    } else {
        next.m_store->pages = pagesCopy();
    }
    next.m_store->pages.push_back(Page{nullptr, m_size});
    next.m_store->pages.back().rows = shared(std::move(page));
    next.m_pageCount = m_pageCount + 1;
    next.m_size = m_size + static_cast<qsizetype>(next.m_store->pages.back().rows->size());
    return next;
}

NoteRows NoteRows::prepended(Item item) const
{
    Pages pages;
    pages.reserve(static_cast<size_t>(m_pageCount) + 1);
    pages.push_back(Page{shared({std::move(item)}), 0});
    pages.insert(pages.end(), m_store->pages.begin(), m_store->pages.begin() + m_pageCount);
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::inserted(qsizetype index, Item item) const
{
    // An index of -3 becomes 0 and one past the end becomes m_size. Both ends add a one-row page
    // and copy no rows; the end must be handled before pageOf, which throws for m_size.
    index = std::clamp<qsizetype>(index, 0, m_size);
    if (index == 0) {
        return prepended(std::move(item));
    }
    if (index == m_size) {
        std::vector<Item> page;
        page.push_back(std::move(item));
        return appended(std::move(page));
    }
    const size_t at = pageOf(index);
    Pages pages = pagesCopy();
    std::vector<Item> rows = *pages[at].rows;
    rows.insert(rows.begin() + (index - pages[at].start), std::move(item));
    pages[at].rows = shared(std::move(rows));
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::replaced(qsizetype index, Item item) const
{
    // Throws std::out_of_range for an index outside the rows; unlike an insertion, nothing is
    // clamped.
    const size_t at = pageOf(index);
    Pages pages = pagesCopy();
    std::vector<Item> rows = *pages[at].rows;
    rows[static_cast<size_t>(index - pages[at].start)] = std::move(item);
    pages[at].rows = shared(std::move(rows));
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::removedAt(qsizetype index) const
{
    const size_t at = pageOf(index);
    Pages pages = pagesCopy();
    std::vector<Item> rows = *pages[at].rows;
    rows.erase(rows.begin() + (index - pages[at].start));
    // A page that loses its only row is left empty here and dropped by the constructor, which also
    // moves the later starts down by one.
    pages[at].rows = shared(std::move(rows));
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::removedIf(const std::function<bool(const Item&)>& drop) const
{
    Pages pages = pagesCopy();
    bool changed = false;
    for (Page& page : pages) {
        // `drop` may run twice on a row, here and in the copy below, so it has to give the same
        // answer both times.
        if (std::none_of(page.rows->begin(), page.rows->end(), drop)) {
            continue;
        }
        std::vector<Item> rows;
        std::copy_if(page.rows->begin(), page.rows->end(), std::back_inserter(rows),
                     [&](const Item& item) { return !drop(item); });
        page.rows = shared(std::move(rows));
        changed = true;
    }
    return changed ? NoteRows(std::move(pages)) : *this;
}

NoteRows NoteRows::mapped(const std::function<std::optional<Item>(const Item&)>& change) const
{
    Pages pages = pagesCopy();
    bool changed = false;
    for (Page& page : pages) {
        std::optional<std::vector<Item>> rows;
        for (size_t i = 0; i < page.rows->size(); ++i) {
            if (std::optional<Item> next = change((*page.rows)[i])) {
                // The page is copied at its first changed row, and `change` keeps reading the old
                // page. Any answer counts as a change, even a row equal to the old one, and makes
                // the result compare unequal.
                if (!rows) {
                    rows = *page.rows;
                }
                (*rows)[i] = std::move(*next);
            }
        }
        if (rows) {
            page.rows = shared(std::move(*rows));
            changed = true;
        }
    }
    return changed ? NoteRows(std::move(pages)) : *this;
}

std::vector<Item> NoteRows::toVector() const
{
    std::vector<Item> rows;
    rows.reserve(static_cast<size_t>(m_size));
    forEach([&](const Item& item) { rows.push_back(item); });
    return rows;
}

QStringList NoteRows::ids() const
{
    QStringList ids;
    ids.reserve(m_size);
    forEach([&](const Item& item) { ids << item.id; });
    return ids;
}

const QSet<QString>& NoteRowIds::of(const NoteRows& rows)
{
    qsizetype from = 0;
    // No changed span means the rows followed so far are an untouched beginning of the new ones:
    // after 100 rows, a sequence of 150 adds only rows 100 to 149.
    if (rows.size() >= m_rows.size() && rows.changedSince(m_rows).empty()) {
        from = m_rows.size();
    } else {
        m_ids.clear();
    }
    for (qsizetype i = from; i < rows.size(); ++i) {
        m_ids.insert(rows.at(i).id);
    }
    // Keeping the sequence also keeps its pages alive, so the next comparison by pointer cannot
    // mistake a new page for a freed one. The returned set is updated in place by the next call.
    m_rows = rows;
    return m_ids;
}

} // namespace mirt::notes

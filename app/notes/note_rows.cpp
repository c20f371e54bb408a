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
        m_size = static_cast<qsizetype>(rows.size());
        m_pages = std::make_shared<const Pages>(Pages{Page{shared(std::move(rows)), 0}});
    }
}

NoteRows::NoteRows(Pages pages)
{
    // Empty pages are dropped and the starts counted afresh.
    Pages kept;
    kept.reserve(pages.size());
    for (Page& page : pages) {
        if (!page.rows->empty()) {
            page.start = m_size;
            m_size += static_cast<qsizetype>(page.rows->size());
            kept.push_back(std::move(page));
        }
    }
    m_pages = std::make_shared<const Pages>(std::move(kept));
}

NoteRows::Pages::const_iterator NoteRows::pageOf(qsizetype index) const
{
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("note row index out of range");
    }
    const auto after = std::upper_bound(
        m_pages->begin(), m_pages->end(), index,
        [](qsizetype wanted, const Page& page) { return wanted < page.start; });
    return after - 1;
}

const Item& NoteRows::at(qsizetype index) const
{
    const auto page = pageOf(index);
    return (*page->rows)[static_cast<size_t>(index - page->start)];
}

qsizetype NoteRows::indexOf(const QString& id) const
{
    for (const Page& page : *m_pages) {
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
    Pages pages = *m_pages;
    pages.push_back(Page{shared(std::move(page)), m_size});
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::prepended(Item item) const
{
    Pages pages;
    pages.reserve(m_pages->size() + 1);
    pages.push_back(Page{shared({std::move(item)}), 0});
    pages.insert(pages.end(), m_pages->begin(), m_pages->end());
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::replaced(qsizetype index, Item item) const
{
    const auto page = pageOf(index);
    std::vector<Item> rows = *page->rows;
    rows[static_cast<size_t>(index - page->start)] = std::move(item);
    Pages pages = *m_pages;
    pages[static_cast<size_t>(page - m_pages->begin())].rows = shared(std::move(rows));
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::removedAt(qsizetype index) const
{
    const auto page = pageOf(index);
    std::vector<Item> rows = *page->rows;
    rows.erase(rows.begin() + (index - page->start));
    Pages pages = *m_pages;
    pages[static_cast<size_t>(page - m_pages->begin())].rows = shared(std::move(rows));
    return NoteRows(std::move(pages));
}

NoteRows NoteRows::removedIf(const std::function<bool(const Item&)>& drop) const
{
    Pages pages = *m_pages;
    bool changed = false;
    for (Page& page : pages) {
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
    Pages pages = *m_pages;
    bool changed = false;
    for (Page& page : pages) {
        std::optional<std::vector<Item>> rows;
        for (size_t i = 0; i < page.rows->size(); ++i) {
            if (std::optional<Item> next = change((*page.rows)[i])) {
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

} // namespace mirt::notes

#pragma once

#include <QString>
#include <vector>

namespace mirt::notes {

// One run of a summary: plain text, or the inside of a search hit the core marked.
struct SearchMarkSpan {
    QString text;
    bool marked = false;

    bool operator==(const SearchMarkSpan&) const = default;
};

// Splits a summary on the core's hit marks "<b>…</b>": each pair (shortest, case-sensitive,
// never across a line break) becomes a marked run of its inner text; a lone mark that forms no
// pair stays in the plain text as written. A summary without marks is one plain run.
[[nodiscard]] std::vector<SearchMarkSpan> splitSearchMarks(const QString& summary);

} // namespace mirt::notes

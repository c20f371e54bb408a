/*
 * Turns a list filter or a tag request into a condition on the notes table. The factories set a
 * deleted flag and a space choice, condition() writes these two as SQL, and bind() supplies the
 * space id. A query built with condition() needs bind() on the same scope before it runs.
 */
#include "store/note_scope.h"

#include "store/sqlite_statement.h"

namespace vesko::store {

namespace {

// Folds A to Z in the first argument alone, so the second must be given in lower case.
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool NoteScope::isAllId(std::string_view id)
{
    return equalsIgnoringAsciiCase(id, "all");
}

bool NoteScope::isInboxId(std::string_view id)
{
    return id.empty() || equalsIgnoringAsciiCase(id, "inbox");
}

bool NoteScope::isTrashId(std::string_view id)
{
    return equalsIgnoringAsciiCase(id, "trash");
}

// The trash id wins over isDeleted: "Trash" with false still selects deleted notes of any space.
// With a space id and true, both limits hold.
NoteScope NoteScope::fromTagScope(const std::optional<std::string>& spaceId, bool isDeleted)
{
    NoteScope scope;
    scope.m_deleted = isDeleted;
    if (!spaceId || isAllId(*spaceId)) {
        return scope;
    }
    if (isTrashId(*spaceId)) {
        scope.m_deleted = true;
    } else if (isInboxId(*spaceId)) {
        scope.m_space = Space::Inbox;
    } else {
        scope.m_space = Space::One;
        scope.m_spaceId = *spaceId;
    }
    return scope;
}

NoteScope NoteScope::fromFilter(const std::optional<std::string>& filter)
{
    return fromTagScope(filter, false);
}

NoteScope NoteScope::trash()
{
    NoteScope scope;
    scope.m_deleted = true;
    return scope;
}

// The alias becomes SQL text, so it must be a fixed table name; the space id travels as a
// parameter.
std::string NoteScope::condition(std::string_view alias) const
{
    const std::string a(alias);
    std::string sql = a + (m_deleted ? ".deleted_ms IS NOT NULL" : ".deleted_ms IS NULL");
    if (m_space == Space::Inbox) {
        sql += " AND " + a + ".space_id IS NULL";
    } else if (m_space == Space::One) {
        sql += " AND " + a + ".space_id = :scope_space";
    }
    return sql;
}

// Tests the same case as condition(), because the other scopes have no such parameter.
void NoteScope::bind(SqliteStatement& statement) const
{
    if (m_space == Space::One) {
        statement.bind(":scope_space", std::string_view(m_spaceId));
    }
}

} // namespace vesko::store

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesko::store {

class SqliteStatement;

// Which notes a listing, a search, a count or a tag level looks at. System ids ("all",
// "inbox" or the empty text, "trash") are recognised in any letter case; any other text is a
// space id, and a space that does not exist simply has no notes.
class NoteScope final {
public:
    enum class Space { Any, Inbox, One };

    // The note list's filter: none or "all" for all notes.
    [[nodiscard]] static NoteScope fromFilter(const std::optional<std::string>& filter);
    // The tag operations' space id and deleted flag.
    [[nodiscard]] static NoteScope fromTagScope(const std::optional<std::string>& spaceId,
                                                bool isDeleted);
    [[nodiscard]] static NoteScope trash();

    [[nodiscard]] static bool isAllId(std::string_view id);
    [[nodiscard]] static bool isInboxId(std::string_view id);
    [[nodiscard]] static bool isTrashId(std::string_view id);

    // An SQL condition on the notes table under `alias`, with the named parameter
    // ":scope_space" when the scope names one space; bind it with bind().
    [[nodiscard]] std::string condition(std::string_view alias) const;
    void bind(SqliteStatement& statement) const;

    [[nodiscard]] bool deleted() const { return m_deleted; }

private:
    bool m_deleted = false;
    Space m_space = Space::Any;
    std::string m_spaceId;
};

} // namespace vesko::store

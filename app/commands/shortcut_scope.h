#pragma once

#include <QString>
#include <initializer_list>

namespace mirt::commands {

// Where a chord may fire.
enum class ShortcutScope {
    app,      // anywhere in the application window
    editor,   // the note editor has keyboard focus
    noteList, // the note list or its search field has keyboard focus
    palette,  // the command palette is the open modal surface
    modal,    // another modal surface is open
};

// "ShortcutScope." followed by the value's name.
[[nodiscard]] QString toString(ShortcutScope scope);

// A set of scopes, compared by value.
class ShortcutScopeSet final {
public:
    constexpr ShortcutScopeSet() = default;
    constexpr ShortcutScopeSet(std::initializer_list<ShortcutScope> scopes)
    {
        for (const ShortcutScope scope : scopes)
            m_bits |= bit(scope);
    }

    [[nodiscard]] constexpr bool isEmpty() const { return m_bits == 0; }
    [[nodiscard]] constexpr bool contains(ShortcutScope scope) const
    {
        return (m_bits & bit(scope)) != 0;
    }
    [[nodiscard]] constexpr bool intersects(ShortcutScopeSet other) const
    {
        return (m_bits & other.m_bits) != 0;
    }
    constexpr void insert(ShortcutScope scope) { m_bits |= bit(scope); }

    constexpr bool operator==(const ShortcutScopeSet&) const = default;

    // "{ShortcutScope.app, ShortcutScope.editor}", in declared order.
    [[nodiscard]] QString toString() const;

private:
    static constexpr unsigned bit(ShortcutScope scope) { return 1u << unsigned(scope); }

    unsigned m_bits = 0;
};

} // namespace mirt::commands

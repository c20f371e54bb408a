#pragma once

#include <string>
#include <string_view>

namespace vesko::store {

// What a space name may be, whichever road it comes by: the rule the application's name fields
// apply while the user types (app/spaces/space_name_rule.h), so that a name arriving any other
// way (an imported note's "dir") is never one the user could not have typed.
class SpaceNameRule final {
public:
    // In UTF-16 code units, as the fields count them.
    static constexpr int kMaxLength = 50;

    // The name without the white space the fields trim at both ends. Throws StoreError saying
    // what is wrong: empty, too long, a line break or control character, or any character
    // but ASCII letters, digits, "_", the CJK ideographs U+4E00..U+9FA5 and (after the first)
    // white space, "." and "-".
    [[nodiscard]] static std::string clean(std::string_view name);
};

} // namespace vesko::store

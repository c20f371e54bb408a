#pragma once

#include <QString>
#include <optional>

namespace mirt::spaces {

// The three system views inside a space id text. No id, or "all" in any letter case, is all
// notes; "inbox" in any letter case or the empty text is the inbox; "trash" in any letter case
// is the trash; any other text names a user space. Nothing is trimmed: "inbox " is a space id.
namespace SpaceId {

[[nodiscard]] bool isAll(const std::optional<QString>& id);
[[nodiscard]] bool isInbox(const std::optional<QString>& id);
[[nodiscard]] bool isTrash(const std::optional<QString>& id);
// None of the three: a user space.
[[nodiscard]] bool isUserSpace(const std::optional<QString>& id);

} // namespace SpaceId

} // namespace mirt::spaces

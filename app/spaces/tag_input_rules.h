#pragma once

#include "platform/localized_text.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::spaces {

// What the chip tag editor decides without a window: whether a typed tag becomes a chip, what
// an edit or a removal does to the list, how a comma splits the field, and the refusal texts.
// The editor owns no list: every change is a new list for its caller.
namespace TagInputRules {

using Localization = std::optional<platform::LocalizationKind>;

// The answer to an addition or an edit: a new list for the caller, a refusal text, or neither
// (nothing changed).
struct Outcome {
    std::optional<QStringList> tags;
    std::optional<QString> message;

    bool operator==(const Outcome&) const = default;
};

// `Invalid tag format: "a b"`.
[[nodiscard]] QString invalidMessage(const QString& tag, Localization localization);
// `Maximum 10 tags allowed`.
[[nodiscard]] QString maximumMessage(int maxTags, Localization localization);
// `Tag "work" already exists`.
[[nodiscard]] QString duplicateMessage(const QString& tag, Localization localization);

// The trimmed text appended, unless it breaks the user-tag rule, the editor is full, or a
// chip names the same tag (normal forms, letter case counts).
[[nodiscard]] Outcome addTag(const QStringList& tags, const QString& text, int maxTags,
                             Localization localization);
// The edit of chip `index` committed: an empty text removes the chip, an invalid one or one
// naming another chip is refused (the chip stays), an unchanged one changes nothing.
[[nodiscard]] Outcome commitEdit(const QStringList& tags, int index, const QString& text,
                                 Localization localization);

struct Removal {
    QStringList tags;
    // The chip still being edited, at its new index; none when the removed chip was it.
    std::optional<int> editingIndex;

    bool operator==(const Removal&) const = default;
};
// Chip `index` removed; none for an index outside the list. A chip edited after it keeps
// being edited (one place earlier).
[[nodiscard]] std::optional<Removal> removeTagAt(const QStringList& tags, int index,
                                                 std::optional<int> editingIndex);

struct CommaSplit {
    // The first piece, trimmed, to be added.
    QString tag;
    // What stays in the field: the other pieces joined again with "," and trimmed.
    QString remaining;

    bool operator==(const CommaSplit&) const = default;
};
// A field text with a comma whose first piece is not blank; none otherwise (a text that
// begins with a comma stays as it is). Only the first piece is taken per change.
[[nodiscard]] std::optional<CommaSplit> splitAtComma(const QString& text);

// A field shows its text as invalid while it is not empty and its trimmed form breaks the
// user-tag rule.
[[nodiscard]] bool isMarkedInvalid(const QString& text);
// The tag a pending field text would become: its trimmed form when not empty, not marked and
// valid.
[[nodiscard]] std::optional<QString> peekPendingValidTag(const QString& text, bool markedInvalid);
// The new-tag field shows while the editor is enabled, has room and edits no chip.
[[nodiscard]] bool showsNewTagField(bool enabled, int tagCount, int maxTags, bool editingChip);

} // namespace TagInputRules

} // namespace mirt::spaces

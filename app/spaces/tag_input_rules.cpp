/*
 * Works out what a typed, edited or removed tag does to a list of tags, without keeping any state.
 * The functions take the current values and answer with new ones, leaving their arguments as they
 * were. Validity and normal forms come from TagUtils; a tag is trimmed before it is checked or
 * stored, and the order of the checks decides which refusal is shown.
 */
#include "spaces/tag_input_rules.h"

#include "spaces/tag_utils.h"

#include <algorithm>

namespace mirt::spaces::TagInputRules {

namespace {

QString quoted(const QString& tag)
{
    return QLatin1Char('"') + tag + QLatin1Char('"');
}

// Whether a chip other than `except` names the same tag.
bool namesAnotherChip(const QStringList& tags, const QString& tag, std::optional<int> except)
{
    const QString form = TagUtils::normalizeFullPath(tag);
    for (qsizetype i = 0; i < tags.size(); ++i) {
        // An empty `except` differs from every index, so a new tag is compared with all chips.
        if (except != i && TagUtils::normalizeFullPath(tags.at(i)) == form) {
            return true;
        }
    }
    return false;
}

} // namespace

QString invalidMessage(const QString& tag, Localization localization)
{
    return platform::localized(localization, QStringLiteral("Invalid tag format: "),
                               QStringLiteral("标签格式无效: ")) +
           quoted(tag);
}

QString maximumMessage(int maxTags, Localization localization)
{
    const QString count = QString::number(maxTags);
    return platform::localized(localization,
                               QStringLiteral("Maximum ") + count + QStringLiteral(" tags allowed"),
                               QStringLiteral("最多只能添加 ") + count + QStringLiteral(" 个标签"));
}

QString duplicateMessage(const QString& tag, Localization localization)
{
    return platform::localized(
        localization, QStringLiteral("Tag ") + quoted(tag) + QStringLiteral(" already exists"),
        QStringLiteral("标签 ") + quoted(tag) + QStringLiteral(" 已存在"));
}

Outcome addTag(const QStringList& tags, const QString& text, int maxTags, Localization localization)
{
    const QString tag = text.trimmed();
    if (!TagUtils::isValidUserTag(tag)) {
        return {std::nullopt, invalidMessage(tag, localization)};
    }
    // Checked after validity and before duplicates: with 10 of 10 chips, a valid repeat gets the
    // maximum text.
    if (tags.size() >= maxTags) {
        return {std::nullopt, maximumMessage(maxTags, localization)};
    }
    if (namesAnotherChip(tags, tag, std::nullopt)) {
        return {std::nullopt, duplicateMessage(tag, localization)};
    }
    return {tags + QStringList{tag}, std::nullopt};
}

Outcome commitEdit(const QStringList& tags, int index, const QString& text,
                   Localization localization)
{
    if (index < 0 || index >= tags.size()) {
        return {};
    }
    const QString tag = text.trimmed();
    // Handled before the validity check, so that clearing the text removes the chip whatever the
    // tag rule says.
    if (tag.isEmpty()) {
        QStringList without = tags;
        without.removeAt(index);
        return {without, std::nullopt};
    }
    if (!TagUtils::isValidUserTag(tag)) {
        return {std::nullopt, invalidMessage(tag, localization)};
    }
    // The chip's own index is left out, so respelling it with the same normal form is allowed. No
    // limit is checked, as an edit never adds a chip.
    if (namesAnotherChip(tags, tag, index)) {
        return {std::nullopt, duplicateMessage(tag, localization)};
    }
    if (tag == tags.at(index)) {
        return {};
    }
    QStringList replaced = tags;
    replaced[index] = tag;
    return {replaced, std::nullopt};
}

std::optional<Removal> removeTagAt(const QStringList& tags, int index,
                                   std::optional<int> editingIndex)
{
    if (index < 0 || index >= tags.size()) {
        return std::nullopt;
    }
    Removal removal{tags, editingIndex};
    removal.tags.removeAt(index);
    if (editingIndex == index) {
        removal.editingIndex.reset();
    } else if (editingIndex && *editingIndex > index) {
        // Later chips move down by one: editing 3 while 1 is removed continues at 2; removing 5
        // leaves it at 3.
        removal.editingIndex = *editingIndex - 1;
    }
    return removal;
}

std::optional<CommaSplit> splitAtComma(const QString& text)
{
    if (!text.contains(QLatin1Char(','))) {
        return std::nullopt;
    }
    QStringList pieces = text.split(QLatin1Char(','));
    const QString first = pieces.takeFirst().trimmed();
    if (first.isEmpty()) {
        return std::nullopt;
    }
    // "a, b,c" gives "a" and "b,c"; "a," gives "a" and an empty rest; "a,,b" leaves ",b".
    return CommaSplit{first, pieces.join(QLatin1Char(',')).trimmed()};
}

bool isMarkedInvalid(const QString& text)
{
    return !text.isEmpty() && !TagUtils::isValidUserTag(text.trimmed());
}

std::optional<QString> peekPendingValidTag(const QString& text, bool markedInvalid)
{
    const QString tag = text.trimmed();
    // The caller's mark alone is enough for none, and an unmarked text is still checked.
    if (tag.isEmpty() || markedInvalid || !TagUtils::isValidUserTag(tag)) {
        return std::nullopt;
    }
    return tag;
}

bool showsNewTagField(bool enabled, int tagCount, int maxTags, bool editingChip)
{
    // The same bound as in addTag(): at 10 of 10 the field is hidden.
    return enabled && tagCount < maxTags && !editingChip;
}

} // namespace mirt::spaces::TagInputRules

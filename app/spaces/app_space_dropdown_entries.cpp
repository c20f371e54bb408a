/*
 * Builds the value and label rows behind the space dropdowns and converts between a chosen row's
 * value and a space id. The fixed rows come first and the listed spaces follow through one shared
 * helper, so the note and exchange lists differ just in their leading rows. Note values pass
 * through one normal form before they are looked up, while exchange tokens are looked up as they
 * stand. Results depend on the arguments alone, with no state kept between calls.
 */
#include "spaces/app_space_dropdown_entries.h"

#include "spaces/space_id.h"
#include "ui_kit/app_anchored_dropdown_entry_resolver.h"

namespace mirt::spaces {

using ui_kit::AppAnchoredDropdownEntryResolver;

namespace {

constexpr int kOrphanIdLength = 8;

QString inboxLabel(AppSpaceDropdownEntries::Localization localization)
{
    return platform::localized(localization, QStringLiteral("Inbox"), QStringLiteral("收件箱"));
}

// Adds to the end, so callers put their fixed rows in first. Ids and names are taken as they are,
// without a check for duplicates.
void appendSpaces(SpaceDropdownEntries& entries, const SpaceListWithCountOut& spaceList)
{
    for (const SpaceItemWithCount& item : spaceList.spaces) {
        entries.append({item.space.id, item.space.name});
    }
}

} // namespace

SpaceDropdownEntries AppSpaceDropdownEntries::forNoteEditor(Localization localization,
                                                            const SpaceListWithCountOut& spaceList)
{
    SpaceDropdownEntries entries{{QString(), inboxLabel(localization)}};
    appendSpaces(entries, spaceList);
    return entries;
}

SpaceDropdownEntries
AppSpaceDropdownEntries::forNoteEditorWithCurrent(const std::optional<QString>& currentSpaceId,
                                                  Localization localization,
                                                  const SpaceListWithCountOut& spaceList)
{
    SpaceDropdownEntries entries = forNoteEditor(localization, spaceList);
    // None and the inbox become the empty text, which the first row already holds, so neither adds
    // a row. An unlisted id "0123456789ab" adds the value "0123456789ab" with the label
    // "space-01234567".
    const QString current = normalizeNoteEditorSpaceId(currentSpaceId);
    if (!AppAnchoredDropdownEntryResolver::contains(entries, current)) {
        entries.append({current, orphanedSpaceLabel(current)});
    }
    return entries;
}

QString AppSpaceDropdownEntries::orphanedSpaceLabel(const QString& spaceId)
{
    // An id shorter than the limit is used whole: "abc" gives "space-abc".
    return QStringLiteral("space-") + spaceId.left(kOrphanIdLength);
}

QString AppSpaceDropdownEntries::normalizeNoteEditorSpaceId(const std::optional<QString>& spaceId)
{
    // The test for none comes first and protects the dereference below, whatever isInbox answers
    // for none.
    if (!spaceId || SpaceId::isInbox(spaceId)) {
        return QString();
    }
    return *spaceId;
}

QString AppSpaceDropdownEntries::coerceNoteEditorSpaceId(const std::optional<QString>& spaceId,
                                                         const SpaceDropdownEntries& entries)
{
    // Normalising first matters when `entries` is empty: the value then comes back without a
    // match, and the inbox must still come out as the empty text.
    return AppAnchoredDropdownEntryResolver::coerceValue(entries, QString(),
                                                         normalizeNoteEditorSpaceId(spaceId));
}

std::optional<QString>
AppSpaceDropdownEntries::noteEditorSpaceIdForApi(const std::optional<QString>& spaceId)
{
    // The way back from a dropdown value: the empty text of the inbox row becomes none, so callers
    // need no special case for it.
    if (SpaceId::isInbox(spaceId)) {
        return std::nullopt;
    }
    return spaceId;
}

SpaceDropdownEntries
AppSpaceDropdownEntries::forExchangeExport(Localization localization,
                                           const SpaceListWithCountOut& spaceList)
{
    SpaceDropdownEntries entries{
        {QString::fromLatin1(kExchangeExportAll),
         platform::localized(localization, QStringLiteral("All (no space filter)"),
                             QStringLiteral("全部（不按空间）"))},
        {QString::fromLatin1(kExchangeInbox), inboxLabel(localization)}};
    appendSpaces(entries, spaceList);
    return entries;
}

SpaceDropdownEntries
AppSpaceDropdownEntries::forExchangeImport(Localization localization,
                                           const SpaceListWithCountOut& spaceList)
{
    SpaceDropdownEntries entries{{QString::fromLatin1(kExchangeImportUnset),
                                  platform::localized(localization, QStringLiteral("Not specified"),
                                                      QStringLiteral("未指定"))},
                                 {QString::fromLatin1(kExchangeInbox), inboxLabel(localization)}};
    appendSpaces(entries, spaceList);
    return entries;
}

QString AppSpaceDropdownEntries::coerceExchangeToken(const SpaceDropdownEntries& entries,
                                                     ExchangeSpaceFieldMode mode,
                                                     const QString& token)
{
    // The mode has to fit the list in `entries`: the export list has no "not specified" row and
    // the import list no "all" row, so a crossed pair could fall back to a value without a row.
    const QString fallback = QString::fromLatin1(
        mode == ExchangeSpaceFieldMode::exportFilter ? kExchangeExportAll : kExchangeImportUnset);
    return AppAnchoredDropdownEntryResolver::coerceValue(entries, fallback, token);
}

} // namespace mirt::spaces

/*
 * Answers small questions for the editor's state holder: which space id to keep, whether a failure
 * means a missing note, which title a text gives, and whether tags or front matter changed. The
 * functions keep nothing between calls except two patterns in the title rule, which are compiled
 * once.
 */
#include "editor/note_editor_rules.h"

#include "editor/json_tree_serializer.h"
#include "platform/ecma_regex.h"
#include "platform/logging.h"
#include "spaces/space_id.h"

#include <algorithm>

namespace mirt::editor::NoteEditorRules {

std::optional<QString> normalizeStoredSpaceId(const std::optional<QString>& id)
{
    if (!id || spaces::SpaceId::isInbox(id)) {
        return std::nullopt;
    }
    return id;
}

std::optional<QString> spaceIdForNewNoteFromFilter(const std::optional<QString>& filterSpaceId)
{
    if (!filterSpaceId || spaces::SpaceId::isAll(filterSpaceId) ||
        spaces::SpaceId::isTrash(filterSpaceId) || spaces::SpaceId::isInbox(filterSpaceId)) {
        return std::nullopt;
    }
    return filterSpaceId;
}

bool noteEditorErrorIsNotFound(const QString& errorText)
{
    return errorText.contains(QLatin1String("note not found"), Qt::CaseInsensitive);
}

bool noteEditorErrorIsNotFound(const std::exception_ptr& error)
{
    // A null pointer answers false before `describe` is asked for a text.
    return error && noteEditorErrorIsNotFound(platform::Logging::describe(error));
}

QString extractTitleFromContent(const QString& content)
{
    if (content.isEmpty()) {
        return kUntitledTitle.toString();
    }
    static const platform::EcmaRegex heading(u"^#+\\s+(.+)$", {.multiLine = true});
    if (const QRegularExpressionMatch match = heading.match(content); match.hasMatch()) {
        // Taken from the original text: the match works on a copy without lone surrogates.
        return content.mid(match.capturedStart(1), match.capturedLength(1)).trimmed();
    }
    // The marks go wherever they stand, not only at the start of the line: "- [ ] buy milk" gives
    // "buy milk", and "snake_case" gives "snakecase".
    static const QRegularExpression marks(QStringLiteral("[#*\\-_`~\\[\\](){}|\\\\]"));
    for (const QString& rawLine : content.split(u'\n')) {
        const QString line = rawLine.trimmed();
        // No heading matched, so a `#` line here is one like "#tag" or an indented "  # Plan"; it
        // is passed over and not used as text.
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const QString text = QString(line).remove(marks).trimmed();
        if (text.isEmpty()) {
            continue;
        }
        constexpr qsizetype kMaxTitle = 50;
        // A text of 60 becomes its first 50 plus "...", 53 in total; one of exactly 50 stays
        // whole.
        return text.size() <= kMaxTitle ? text : text.left(kMaxTitle) + QStringLiteral("...");
    }
    return kUntitledTitle.toString();
}

bool hasTagsChanged(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size()) {
        return true;
    }
    if (a == b) {
        return false;
    }
    // Sorted copies keep duplicates, so a, a, b against a, b, b is a change although both hold the
    // same two tags.
    QStringList sortedA = a;
    QStringList sortedB = b;
    std::sort(sortedA.begin(), sortedA.end());
    std::sort(sortedB.begin(), sortedB.end());
    return sortedA != sortedB;
}

bool hasMetaChanged(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b)
{
    return JsonTreeSerializer::encodeMetaMap(a) != JsonTreeSerializer::encodeMetaMap(b);
}

} // namespace mirt::editor::NoteEditorRules

/*
 * Builds the keys of the formatting grid and lays them out for a given column count. Icon keys
 * come from a local helper that fills in a snippet template and line-prefix data, while symbol and
 * bracket keys are cut from newline-separated text. The group list is put together afresh on every
 * call, and the cell layout then flattens it, padding with empty cells. No state is kept between
 * calls, so the caller works out the column count from the width and passes it in.
 */
#include "editor_tools/touch/accessory_formatting_grid_keys.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace mirt::editor_tools {

namespace {

using Icon = TouchToolbarIcons::Icon;

// Exactly one of linePrefix and numbered is given for a key that marks lines; a key that wraps or
// inserts text leaves both at their defaults. Without an icon the key keeps none.
AccessoryGridKey iconKey(const char* id, const char* templateText,
                         std::optional<QString> linePrefix = std::nullopt, bool numbered = false,
                         std::optional<Icon> icon = std::nullopt)
{
    AccessoryGridKey key;
    key.kind = AccessoryGridKey::Kind::icon;
    key.id = QString::fromUtf8(id);
    key.templateText = QString::fromUtf8(templateText);
    key.linePrefix = std::move(linePrefix);
    key.useNumberedPrefix = numbered;
    key.icon = icon;
    return key;
}

} // namespace

// A width of 390 gives floor(6.5) = 6 columns, so each cell is 65 wide. Widths under 60, zero
// included, still give one column, which keeps cellWidth from dividing by zero.
int AccessoryFormattingGridKeys::columnCount(double width)
{
    return std::max(1, int(std::floor(width / kMinColumnWidth)));
}

QList<AccessoryGridKey> AccessoryFormattingGridKeys::textGroup(const QString& text,
                                                               AccessoryGridKey::Tint tint, int fontSize)
{
    QList<AccessoryGridKey> keys;
    for (const QString& raw : text.split(u'\n')) {
        const QString piece = raw.trimmed();
        // Blank lines and anything longer than two units are dropped without notice, so a new
        // entry of three characters would not show up.
        if (piece.isEmpty() || piece.size() > 2)
            continue;
        AccessoryGridKey key;
        key.kind = AccessoryGridKey::Kind::text;
        key.id = piece;
        // Two units are taken as an opening and a closing half: "《》" becomes "《${1}》${2}", with
        // the first stop between the halves and the second after them. A single unit such as "、"
        // is its own template.
        key.templateText = piece.size() == 2
                               ? piece.left(1) + u"${1}"_qs + piece.mid(1) + u"${2}"_qs
                               : piece;
        key.tint = tint;
        key.fontSize = fontSize;
        keys << key;
    }
    return keys;
}

QList<QList<AccessoryGridKey>> AccessoryFormattingGridKeys::groups()
{
    QList<QList<AccessoryGridKey>> groups;
    groups << QList<AccessoryGridKey>{
        iconKey("editor.cmd.bold", "**${1}**${2}"),
        iconKey("editor.cmd.italic", "*${1}*${2}"),
        iconKey("editor.cmd.inline_code", "`${1}`${2}"),
        iconKey("editor.cmd.inline_formula", "$ ${1} $${2}", std::nullopt, false, Icon::inlineFormula),
        iconKey("editor.cmd.strikethrough", "~~${1}~~${2}"),
    };
    // The ordered list sets the numbered flag in place of a fixed prefix, since its number can
    // differ from line to line.
    groups << QList<AccessoryGridKey>{
        iconKey("editor.cmd.unordered_list", "- ${1}", u"- "_qs),
        iconKey("editor.cmd.ordered_list", "1. ${1}", std::nullopt, true),
        iconKey("editor.cmd.blockquote", "> ${1}", u"> "_qs),
        iconKey("editor.cmd.code_block", "```${1}\n${2}\n```${3}"),
        iconKey("editor.cmd.formula_block", "$$\n${1}\n$$${2}"),
        iconKey("editor.cmd.table", "| A | B |\n| - | - |\n| 1 | 2 |"),
        iconKey("editor.cmd.horizontal_rule", "\n---\n\n"),
        iconKey("editor.cmd.footnote", "[^${1}]${2}"),
    };
    groups << QList<AccessoryGridKey>{
        iconKey("editor.cmd.heading1", "# ", u"# "_qs),
        iconKey("editor.cmd.heading2", "## ", u"## "_qs),
        iconKey("editor.cmd.heading3", "### ", u"### "_qs),
        iconKey("editor.cmd.heading4", "#### ", u"#### "_qs, false, Icon::heading4),
    };
    // The picture key has no template, so code that handles a press must look at the kind before
    // using templateText.
    AccessoryGridKey picture;
    picture.kind = AccessoryGridKey::Kind::picture;
    picture.id = u"editor.cmd.insert_image"_qs;
    picture.icon = Icon::picture;
    groups << QList<AccessoryGridKey>{
        iconKey("editor.cmd.link", "[{$2:title}]({$1:url})${3}"),
        picture,
        iconKey("editor.cmd.task_list", "- [ ] ${1}", u"- [ ] "_qs),
        iconKey("editor.cmd.todo_checked", "- [x] ${1}", u"- [x] "_qs, false, Icon::todoChecked),
    };
    // Brackets are listed here as separate halves, so each one types a single character with no
    // stops, unlike the paired keys of the next group.
    groups << textGroup(QStringList{u"#"_qs, u"*"_qs, u"-"_qs, u"_"_qs, u"="_qs, u"+"_qs, u"|"_qs,
                                    u"$"_qs, u"!"_qs, u"`"_qs, u"~"_qs, u"\\"_qs, u"["_qs, u"]"_qs,
                                    u"("_qs, u")"_qs, u"<"_qs, u">"_qs, u"{"_qs, u"}"_qs}
                            .join(u'\n'),
                        AccessoryGridKey::Tint::accent);
    groups << textGroup(u"（）\n《》\n【】\n〖〗\n、\n「」\n『』"_qs, AccessoryGridKey::Tint::none);
    // textGroup returns an empty list when it rejects every line; such a group is left out.
    groups.removeIf([](const QList<AccessoryGridKey>& group) { return group.isEmpty(); });
    return groups;
}

QList<AccessoryGridKey> AccessoryFormattingGridKeys::cells(int columns)
{
    const int c = std::max(1, columns);
    QList<AccessoryGridKey> cells;
    bool first = true;
    for (const QList<AccessoryGridKey>& group : groups()) {
        if (!first) {
            // With 6 columns the first group's 5 keys get one empty cell, and the next 8 keys end
            // at 14 and are padded to 18. The last group is not padded, so the final row may be
            // short.
            while (cells.size() % c != 0)
                cells << AccessoryGridKey{};
        }
        first = false;
        cells << group;
    }
    return cells;
}

} // namespace mirt::editor_tools

/*
 * Turns command ids into SVG text. An id is looked up in one of two fixed tables, the
 * application's or the editor's, which gives a resource name, and CommandIconSet::load reads that
 * resource and keeps its text in a cache. An unknown id and an empty drawing both come out of
 * svg() as no value, and requireSvg() puts the default drawing in their place. Tables, cache and
 * shared drawings are function-local statics, so each is set up on first use.
 */
#include "commands/command_icon_set.h"

#include <QFile>
#include <QHash>

// The icons live in the library's resources; naming them keeps the linker from dropping them.
// Must stand outside any namespace.
static void initCommandIconResources()
{
    Q_INIT_RESOURCE(commands_assets);
}

namespace mirt::commands {

namespace {

// Command id (without its namespace) to the resource name of its drawing.
const QHash<QString, QString>& editorIconNames()
{
    // Built by the lambda on the first call and constant afterwards, so the returned reference
    // stays valid for later callers.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const char* id :
             {"toggle_command_palette", "bold", "italic", "strikethrough", "heading1",
              "heading2", "heading3", "unordered_list", "ordered_list", "task_list", "blockquote",
              "code_block", "formula_block", "table", "horizontal_rule", "footnote",
              "footnote_add_definition", "footnote_goto_definition", "footnote_goto_reference",
              "link", "inline_code", "template_remove", "template_prev", "template_next",
              "toggle_task", "move_to_prev_line_bound", "move_to_next_line_bound",
              "select_parent", "scroll_to_doc_start", "scroll_to_doc_end", "select_current_line",
              "duplicate_lines_below", "move_line_up", "move_line_down", "delete_to_line_start",
              "insert_image", "insert_images_from_gallery", "save_note", "open_recent_notes",
              "find_replace", "clear_find_results", "search_previous_match", "search_next_match",
              "open_pdf_export", "adjust_editor_font_size", "open_help", "restore_note"}) {
            const QString name = QString::fromLatin1(id);
            // The key is the full command id: "bold" gives "editor.cmd.bold" -> "editor_bold",
            // which load() reads from ":/commands/icons/editor_bold.svg". A new id in the list
            // therefore needs a resource file of the matching name.
            map.insert(QStringLiteral("editor.cmd.") + name, QStringLiteral("editor_") + name);
        }
        // Deleting a line and deleting the note share the waste bin.
        map.insert(QStringLiteral("editor.cmd.delete_line"), QStringLiteral("editor_delete"));
        map.insert(QStringLiteral("editor.cmd.delete_note"), QStringLiteral("editor_delete"));
        return map;
    }();
    return names;
}

const QHash<QString, QString>& appIconNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const char* id : {"open_settings", "toggle_navigation", "toggle_properties",
                               "toggle_preview", "create_space", "create_note", "switch_space",
                               "focus_note_list_search"}) {
            const QString name = QString::fromLatin1(id);
            // Same scheme with the application's prefixes: "create_note" gives
            // "app.cmd.create_note" -> "app_create_note".
            map.insert(QStringLiteral("app.cmd.") + name, QStringLiteral("app_") + name);
        }
        return map;
    }();
    return names;
}

std::optional<QString> svgFromTable(const QHash<QString, QString>& table, const QString& id)
{
    const auto name = table.constFind(id);
    if (name == table.cend())
        return std::nullopt;
    QString svg = CommandIconSet::load(*name);
    // A table entry whose drawing is missing or blank counts as no icon, so requireSvg() falls
    // back for it just as for an unknown id.
    return svg.isEmpty() ? std::nullopt : std::optional(svg);
}

} // namespace

QString CommandIconSet::load(const QString& name)
{
    // Keyed by the bare resource name and never emptied. It has no lock, so calls to load() must
    // not overlap between threads.
    static QHash<QString, QString> cache;
    // A static initialiser runs once, here before the first file is opened; the resource paths
    // have to be registered by then.
    static const bool resourcesReady = [] {
        initCommandIconResources();
        return true;
    }();
    Q_UNUSED(resourcesReady);
    if (const auto hit = cache.constFind(name); hit != cache.cend())
        return *hit;
    QFile file(QStringLiteral(":/commands/icons/%1.svg").arg(name));
    // A file that does not open gives an empty string, and trimming makes a file of mere
    // whitespace empty too.
    const QString svg =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    // Empty results are stored as well, so a missing icon is looked for only once.
    cache.insert(name, svg);
    return svg;
}

const QString& CommandIconSet::defaultSvg()
{
    // Holds its own copy of the string, so the returned reference does not depend on the cache,
    // whose entries may move as it grows.
    static const QString svg = load(QStringLiteral("default"));
    return svg;
}

const QString& CommandIconSet::userCommandSvg()
{
    static const QString svg = load(QStringLiteral("user_command"));
    return svg;
}

std::optional<QString> AppCommandIcons::svg(const QString& commandId)
{
    return svgFromTable(appIconNames(), commandId);
}

QString AppCommandIcons::requireSvg(const QString& commandId)
{
    // The argument of value_or is evaluated in either case, so the first call loads the default
    // drawing even when the id has its own.
    return svg(commandId).value_or(CommandIconSet::defaultSvg());
}

std::optional<QString> EditorCommandIcons::svg(const QString& commandId)
{
    return svgFromTable(editorIconNames(), commandId);
}

QString EditorCommandIcons::requireSvg(const QString& commandId)
{
    return svg(commandId).value_or(CommandIconSet::defaultSvg());
}

int EditorCommandIcons::tableSize()
{
    // Counts ids, not drawings: the two delete commands add two.
    return static_cast<int>(editorIconNames().size());
}

} // namespace mirt::commands

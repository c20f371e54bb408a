/*
 * Builds the map from highlighter class names to character formats for one brightness, and keeps
 * one light and one dark map for the process. A build goes in layers: the root colours, then the
 * colour roles, then italic, bold and underline on top, and last the code block as a copy of the
 * root.
 */
#include "editor/note_editor_code_theme.h"

#include <QColor>
#include <QFont>

namespace mirt::editor {

namespace {

// One colour role of the theme and the classes that take it.
struct CodeThemeRole {
    QRgb light;
    QRgb dark;
    std::initializer_list<const char16_t*> classes;
};

// Changes the foreground alone; operator[] creates the entry when the class is new.
void setRole(CodeThemeMap& map, const CodeThemeRole& role, bool dark)
{
    for (const char16_t* name : role.classes) {
        QTextCharFormat& format = map[QString::fromUtf16(name)];
        format.setForeground(QColor::fromRgba(dark ? role.dark : role.light));
    }
}

} // namespace

CodeThemeMap buildNoteEditorCodeThemeMap(ui_kit::AppBrightness brightness)
{
    const bool dark = brightness == ui_kit::AppBrightness::dark;
    CodeThemeMap map;
    QTextCharFormat root;
    root.setForeground(QColor::fromRgba(dark ? 0xFFABB2BF : 0xFF383A42));
    root.setBackground(QColor::fromRgba(dark ? 0xFF282C34 : 0xFFFAFAFA));
    map.insert(u"root"_qs, root);

    // Each row holds the light colour, the dark colour and the classes: a keyword gets 0xFFA626A4
    // or 0xFFC678DD. No class stands in two rows, so the order of the rows does not matter.
    const CodeThemeRole roles[] = {
        {0xFFA0A1A7, 0xFF5C6370, {u"comment", u"quote"}},
        {0xFFA626A4, 0xFFC678DD, {u"doctag", u"keyword", u"formula"}},
        {0xFFE45649, 0xFFE06C75, {u"section", u"name", u"selector-tag", u"deletion", u"subst"}},
        {0xFF0184BB, 0xFF56B6C2, {u"literal"}},
        {0xFF50A14F, 0xFF98C379, {u"string", u"regexp", u"addition", u"attribute", u"meta-string"}},
        {0xFF986801, 0xFFD19A66,
         {u"attr", u"variable", u"template-variable", u"type", u"selector-class",
          u"selector-attr", u"selector-pseudo", u"number"}},
        {0xFF4078F2, 0xFF61AEEE,
         {u"symbol", u"bullet", u"link", u"meta", u"selector-id", u"title"}},
        {0xFFC18401, 0xFFE6C07B, {u"built_in", u"title.class_"}},
    };
    for (const CodeThemeRole& role : roles)
        setRole(map, role, dark);
    map[u"comment"_qs].setFontItalic(true);
    map[u"quote"_qs].setFontItalic(true);
    // No role names emphasis or strong, so these entries carry a font property and no colour of
    // their own.
    map[u"emphasis"_qs].setFontItalic(true);
    map[u"strong"_qs].setFontWeight(QFont::Bold);
    map[u"link"_qs].setFontUnderline(true);
    // A copy of the format: a later change to the root entry would not reach it.
    map.insert(u"code_block"_qs, map.value(u"root"_qs));
    return map;
}

const CodeThemeMap& cachedNoteEditorCodeThemeLight()
{
    static const CodeThemeMap map = buildNoteEditorCodeThemeMap(ui_kit::AppBrightness::light);
    return map;
}

const CodeThemeMap& cachedNoteEditorCodeThemeDark()
{
    static const CodeThemeMap map = buildNoteEditorCodeThemeMap(ui_kit::AppBrightness::dark);
    return map;
}

} // namespace mirt::editor

/*
 * Supplies the drawings of the settings entries as SVG text, built anew on each call. Each
 * accessor passes only its shapes to lineIcon(), which adds the common 24 by 24 canvas and stroke,
 * so line width and caps are changed in one place for all icons.
 */
#include "settings/settings_icons.h"

namespace mirt::settings {

namespace {

// The body replaces %1 and is read as Latin-1, so it should stay plain ASCII. Shapes inherit "no
// fill" from the root element and are drawn as outlines unless they set a fill themselves.
QString lineIcon(const char* body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
                          "fill=\"none\" stroke=\"#000\" stroke-width=\"1.7\" "
                          "stroke-linecap=\"round\" stroke-linejoin=\"round\">%1</svg>")
        .arg(QLatin1String(body));
}

} // namespace

QString SettingsIcons::language()
{
    return lineIcon("<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M3 12h18\"/>"
                    "<path d=\"M12 3c2.5 2.6 3.8 5.6 3.8 9s-1.3 6.4-3.8 9c-2.5-2.6-3.8-5.6-3.8-9"
                    "s1.3-6.4 3.8-9z\"/>");
}

// The second path overrides the inherited fill, which makes the right half of the circle solid.
QString SettingsIcons::theme()
{
    return lineIcon("<circle cx=\"12\" cy=\"12\" r=\"9\"/>"
                    "<path d=\"M12 3a9 9 0 0 1 0 18z\" fill=\"#000\"/>");
}

QString SettingsIcons::font()
{
    return lineIcon("<path d=\"M4 19L9.5 5h1L16 19\"/><path d=\"M6.2 14h7.6\"/>"
                    "<path d=\"M17 11.5c.6-.7 1.4-1 2.3-1 1.4 0 2.2.8 2.2 2.2V19\"/>"
                    "<path d=\"M21.5 15.2c-3.6 0-4.8.8-4.8 2.1 0 1 .8 1.7 2 1.7 1.6 0 2.8-1.2 "
                    "2.8-3\"/>");
}

// Shares its tray path with importNotes(); only the arrow differs, pointing up here and down
// there.
QString SettingsIcons::exportNotes()
{
    return lineIcon("<path d=\"M12 15V3\"/><path d=\"M7.5 7.5L12 3l4.5 4.5\"/>"
                    "<path d=\"M4 13v6a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-6\"/>");
}

QString SettingsIcons::importNotes()
{
    return lineIcon("<path d=\"M12 3v12\"/><path d=\"M7.5 10.5L12 15l4.5-4.5\"/>"
                    "<path d=\"M4 13v6a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-6\"/>");
}

QString SettingsIcons::deploy()
{
    return lineIcon("<path d=\"M7 18a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 9.5a4 4 0 0 1-.5 8.5\"/>"
                    "<path d=\"M12 21v-8\"/><path d=\"M9 16l3-3 3 3\"/>");
}

QString SettingsIcons::searchIndex()
{
    return lineIcon("<path d=\"M3 5h11\"/><path d=\"M3 10h6\"/><path d=\"M3 15h5\"/>"
                    "<circle cx=\"15\" cy=\"14\" r=\"4\"/><path d=\"M18 17l3 3\"/>");
}

// The last path is just 0.1 units long; the round caps of the 1.7 wide stroke turn it into the dot
// of the question mark.
QString SettingsIcons::help()
{
    return lineIcon("<circle cx=\"12\" cy=\"12\" r=\"9\"/>"
                    "<path d=\"M9.5 9.3a2.6 2.6 0 0 1 5 .9c0 1.8-2.5 2.3-2.5 4\"/>"
                    "<path d=\"M12 17.2v.1\"/>");
}

QString SettingsIcons::contact()
{
    return lineIcon("<rect x=\"3\" y=\"5\" width=\"18\" height=\"14\" rx=\"2\"/>"
                    "<path d=\"M3.5 6.5L12 13l8.5-6.5\"/>");
}

QString SettingsIcons::update()
{
    return lineIcon("<path d=\"M20 11a8 8 0 0 0-14.6-4.5\"/><path d=\"M5 3v4h4\"/>"
                    "<path d=\"M4 13a8 8 0 0 0 14.6 4.5\"/><path d=\"M19 21v-4h-4\"/>");
}

// Runs from (9.5, 6) to the tip at (15.5, 12) and back to (9.5, 18).
QString SettingsIcons::chevron()
{
    return lineIcon("<path d=\"M9.5 6l6 6-6 6\"/>");
}

} // namespace mirt::settings

/*
 * Supplies the touch toolbars' icons as SVG text. Each case holds only the shapes, and
 * touchStrokeSvg() wraps them in a shared root element that sets the view box, the line style and
 * the colour keyword, so a change there alters every icon.
 */
#include "editor_tools/touch/touch_toolbar_icons.h"

namespace mirt::editor_tools {

namespace {

// The body replaces %1 inside the root element. Shapes inherit fill "none" and a 1.8 wide stroke
// with round ends, so one that should be solid has to set its own fill.
QString touchStrokeSvg(const char* body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                          "stroke=\"currentColor\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\">%1</svg>")
        .arg(QString::fromUtf8(body));
}

} // namespace

QString TouchToolbarIcons::svg(Icon icon)
{
    switch (icon) {
    case Icon::commandKey:
        return touchStrokeSvg("<path d=\"M9 9V6.5A2.5 2.5 0 1 0 6.5 9H9zm0 0h6m-6 0v6m6-6V6.5A2.5 2.5 0 1 1 "
                         "17.5 9H15zm0 0v6m0 0h-6m6 0v2.5a2.5 2.5 0 1 0 2.5-2.5H15zm-6 0v2.5A2.5 "
                         "2.5 0 1 1 6.5 15H9z\"/>");
    case Icon::fourArrows:
        // The centre dot sets its own fill, since the root would leave it hollow.
        return touchStrokeSvg("<circle cx=\"12\" cy=\"12\" r=\"1.6\" fill=\"currentColor\"/><path d=\"M12 3v5M10 "
                         "5l2-2 2 2M12 21v-5M10 19l2 2 2-2M3 12h5M5 10l-2 2 2 2M21 12h-5M19 10l2 2-2 2\"/>");
    case Icon::copy:
        return touchStrokeSvg("<rect x=\"8\" y=\"8\" width=\"12\" height=\"12\" rx=\"2\"/><path d=\"M16 8V6a2 2 0 0 "
                         "0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2\"/>");
    case Icon::cut:
        return touchStrokeSvg("<circle cx=\"6\" cy=\"18\" r=\"3\"/><circle cx=\"18\" cy=\"18\" r=\"3\"/><path "
                         "d=\"M8.2 16L19 4M15.8 16L5 4\"/>");
    case Icon::paste:
        return touchStrokeSvg("<rect x=\"5\" y=\"4.5\" width=\"14\" height=\"17\" rx=\"2\"/><rect x=\"9\" y=\"2.5\" "
                         "width=\"6\" height=\"4\" rx=\"1\"/><path d=\"M9 12h6M9 16h4\"/>");
    case Icon::redo:
        // Redo and undo mirror each other about x = 12: 20 becomes 4, 14 becomes 10, and the arc's
        // sweep flag flips from 0 to 1. Change both together.
        return touchStrokeSvg("<path d=\"M20 8h-9.5a5.5 5.5 0 0 0 0 11H14\"/><path d=\"M16 4l4 4-4 4\"/>");
    case Icon::undo:
        return touchStrokeSvg("<path d=\"M4 8h9.5a5.5 5.5 0 0 1 0 11H10\"/><path d=\"M8 4L4 8l4 4\"/>");
    case Icon::lineBoundLeft:
        return touchStrokeSvg("<path d=\"M5 5v14M15 7l-5 5 5 5\"/>");
    case Icon::chevronLeft:
        return touchStrokeSvg("<path d=\"M14.5 6.5L9 12l5.5 5.5\"/>");
    case Icon::chevronRight:
        return touchStrokeSvg("<path d=\"M9.5 6.5L15 12l-5.5 5.5\"/>");
    case Icon::lineBoundRight:
        return touchStrokeSvg("<path d=\"M19 5v14M9 7l5 5-5 5\"/>");
    case Icon::iBeam:
        return touchStrokeSvg("<path d=\"M9 4h6M9 20h6M12 4v16M10 12h4\"/>");
    case Icon::boxEmpty:
        return touchStrokeSvg("<rect x=\"4.5\" y=\"4.5\" width=\"15\" height=\"15\" rx=\"3\"/>");
    // The box repeats the rectangle of boxEmpty exactly, so swapping the two icons adds or removes
    // only the tick.
    case Icon::boxTicked:
        return touchStrokeSvg("<rect x=\"4.5\" y=\"4.5\" width=\"15\" height=\"15\" rx=\"3\"/><path d=\"M8 12.5l3 "
                         "3 5-6\"/>");
    case Icon::heading4:
        return touchStrokeSvg("<path d=\"M4 6v12M12 6v12M4 12h8M19 6l-4 8h6M19 10v8\"/>");
    case Icon::inlineFormula:
        return touchStrokeSvg("<path d=\"M11 4.5c-1.6-.4-3 .3-3.3 2L6 18.5c-.3 1.7-1.7 2.4-3.2 2\"/><path d=\"M4.5 "
                         "10h6M14 10l6 8M20 10l-6 8\"/>");
    case Icon::todoChecked:
        return touchStrokeSvg("<path d=\"M4 7l2 2 3.5-4M4 16l2 2 3.5-4M13 7h7M13 16h7\"/>");
    case Icon::picture:
        return touchStrokeSvg("<rect x=\"3.5\" y=\"4.5\" width=\"17\" height=\"15\" rx=\"2\"/><circle cx=\"9\" "
                         "cy=\"9.5\" r=\"1.6\"/><path d=\"M20.5 15.5l-5-5-9 9\"/>");
    // The keys are strokes 0.01 long, which the round line ends turn into dots about 1.8 across.
    case Icon::keyboard:
        return touchStrokeSvg("<rect x=\"2.5\" y=\"6\" width=\"19\" height=\"12\" rx=\"2\"/><path d=\"M6 10h.01M10 "
                         "10h.01M14 10h.01M18 10h.01M8 14h8\"/>");
    }
    // The switch handles every enumerator and has no default, so a compiler can warn when a new
    // one lacks its case. Only a value outside the enumeration gets here.
    return {};
}

} // namespace mirt::editor_tools

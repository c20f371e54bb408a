/*
 * Converts a row's depth into indentation by multiplying it with the theme's toggle width. At a
 * width of 20, depth 2 has guides 40 wide and content starting at 60.
 */
#include "properties/json_tree_guide.h"

#include "properties/json_editor_theme.h"

namespace mirt::properties {

double JsonTreeGuide::guideWidth(const QWidget* context, int depth)
{
    return depth * JsonEditorTheme(context).toggleWidth();
}

double JsonTreeGuide::rowContentLeftPadding(const QWidget* context, int depth)
{
    return guideWidth(context, depth) + JsonEditorTheme(context).toggleWidth();
}

GuidePainter JsonTreeGuide::positionedGuide(const QWidget* context, int depth, const QColor& color)
{
    return GuidePainter{depth < 1 ? 0 : depth, color, JsonEditorTheme(context).toggleWidth()};
}

} // namespace mirt::properties

#pragma once

#include "editor_tools/touch/touch_toolbar_icons.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirt::editor_tools {

// One key of the command panel's Regular grid: an icon key applies a template definition (or
// opens the picture dialog), a text key types its symbol or a bracket pair.
struct AccessoryGridKey final {
    enum class Kind { icon, text, picture, empty };
    enum class Tint { none, accent };

    Kind kind = Kind::empty;
    // Icon keys: the command id (drawing and name); text keys: the text shown.
    QString id;
    QString templateText;
    std::optional<QString> linePrefix;
    bool useNumberedPrefix = false;
    // A drawing of the touch toolbars; none: the command's own icon.
    std::optional<TouchToolbarIcons::Icon> icon;
    Tint tint = Tint::none;
    int fontSize = 18;
};

// The grid's keys and geometry: 60-pixel columns, cells 1.15 times wider than high, every
// group starting on a new row.
class AccessoryFormattingGridKeys final {
public:
    static constexpr double kMinColumnWidth = 60;
    static constexpr double kCellAspect = 1.15;

    AccessoryFormattingGridKeys() = delete;

    [[nodiscard]] static int columnCount(double width);
    [[nodiscard]] static double cellWidth(double width) { return width / columnCount(width); }
    [[nodiscard]] static double cellHeight(double width) { return cellWidth(width) / kCellAspect; }

    // The six groups of keys, in order.
    [[nodiscard]] static QList<QList<AccessoryGridKey>> groups();
    // A text group: one key per trimmed line of one or two UTF-16 units.
    [[nodiscard]] static QList<AccessoryGridKey> textGroup(const QString& text,
                                                          AccessoryGridKey::Tint tint, int fontSize = 18);
    // The cells for `columns` columns: the groups with empty cells before each group but the
    // first, so that every group starts a row.
    [[nodiscard]] static QList<AccessoryGridKey> cells(int columns);
};

} // namespace mirt::editor_tools

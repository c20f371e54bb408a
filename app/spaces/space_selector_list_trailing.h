#pragma once

#include "spaces/tag_picker_row_applied_state.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace mirt::spaces {

// The title and count parts of the selector's rows, shared by the directory and the tag
// rows: the title takes the free width and ends in a check slot of fixed width, so titles
// line up whether a row is marked or not.
class SpaceSelectorListTrailing final {
public:
    static constexpr double kCheckSlotWidth = 18;
    static constexpr double kCheckGap = 4;
    static constexpr double kCheckIconSize = 16;
    static constexpr double kTrailingGap = 8;
    static constexpr double kSelectedCountOpacity = 0.7;

    struct TitleArea {
        QString title;
        QFont font;
        QColor color;
        QColor markColor;
        // Full: a check mark; partial: "◐"; none: an empty slot.
        std::optional<TagPickerRowAppliedState> appliedState;
        // A check mark for the selected directory.
        bool showDirectoryCheck = false;
    };

    // The title on one line, cut with an ellipsis, and the check slot after it.
    static void paintTitleArea(QPainter& painter, const QRectF& rect, const TitleArea& area);
    // The width the count text takes; 0 without one.
    [[nodiscard]] static double actionTrailingWidth(const QFont& font, const QString& countText);
    // The count text on one line, right-aligned in `rect`.
    static void paintActionTrailing(QPainter& painter, const QRectF& rect, const QFont& font,
                                    const QColor& color, const QString& countText);
    // The count colour: the mark colour at 70 % on a marked or highlighted row.
    [[nodiscard]] static QColor countColor(const QColor& markColor, const QColor& plainColor,
                                           bool emphasised);
};

} // namespace mirt::spaces

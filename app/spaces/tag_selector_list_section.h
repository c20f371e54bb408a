#pragma once

#include "spaces/tag_picker_row_applied_state.h"

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace mirt::spaces {

// How the rows of the selector's tag section look: tag rows with their applied marks and
// counts, the loading row and the load-error row with Retry. Rows are painted (a catalogue
// can hold thousands of tags); the picker row geometry here is shared with the directory rows
// so both parts of the list line up.
class TagSelectorListSection final {
public:
    static constexpr double kRowRadius = 8;
    static constexpr double kLeadingGap = 12;
    static constexpr double kSpinnerSize = 16;
    static constexpr double kSpinnerStroke = 2;
    static constexpr double kSpinnerGap = 12;

    struct TagRow {
        QString label;
        QString countText;
        TagPickerRowAppliedState appliedState = TagPickerRowAppliedState::none;
        bool focused = false;
    };

    // One row's height: margins, padding and the taller of the icon and a title line.
    [[nodiscard]] static int rowHeight(const QWidget* context);
    // The rounded box of a row (inside its margins) and its content (inside the padding).
    [[nodiscard]] static QRectF rowBox(const QWidget* context, const QRectF& rowRect);
    [[nodiscard]] static QRectF rowContent(const QWidget* context, const QRectF& rowRect);
    static void paintRowBackground(QPainter& painter, const QWidget* context,
                                   const QRectF& rowRect, bool focused, bool selected);
    // The leading icon's square at the start of the content.
    [[nodiscard]] static QRectF leadingIconRect(const QWidget* context, const QRectF& rowRect);

    static void paintTagRow(QPainter& painter, const QWidget* context, const QRectF& rowRect,
                            const TagRow& row);
    // A spinner, then "Loading…".
    static void paintLoadingRow(QPainter& painter, const QWidget* context, const QRectF& rowRect);
    // "Failed to load tags" in the error colour, then the Retry button.
    static void paintErrorRow(QPainter& painter, const QWidget* context, const QRectF& rowRect);
    // Where Retry is: a click there reloads the tags.
    [[nodiscard]] static QRectF retryRect(const QWidget* context, const QRectF& rowRect);
};

} // namespace mirt::spaces

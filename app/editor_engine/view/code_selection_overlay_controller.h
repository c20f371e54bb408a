#pragma once

#include <QPointF>

namespace mirt::engine {

// Shows and hides one editor's selection handles and selection toolbar. The gestures pick
// the desktop or the touch variant by the input device of each gesture.
class CodeSelectionOverlayController {
public:
    virtual ~CodeSelectionOverlayController() = default;

    virtual void showHandle() = 0;
    virtual void hideHandle() = 0;
    // `position` is in global coordinates.
    virtual void showToolbar(QPointF position) = 0;
    virtual void hideToolbar() = 0;
    virtual void dispose() = 0;
};

} // namespace mirt::engine

#pragma once

class QWidget;

namespace mirt::ui_kit {

// Small operations for pages shown inside the frame's start drawer.
class DrawerHelper final {
public:
    // Closes the start drawer around `context` after the current frame, when the caller was
    // `mounted` and, by then, `context` still exists and its host still has a start drawer. An
    // end drawer (`isEndDrawer`) is closed by its own page: nothing happens.
    static void closeDrawerDelayed(QWidget* context, bool mounted, bool isEndDrawer = false);
};

} // namespace mirt::ui_kit

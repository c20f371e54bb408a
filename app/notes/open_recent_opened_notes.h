#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::notes {

// The entry point of the recent-notes switcher, which the note editor calls with the note it
// shows: a panel in windows at least 600 px wide, a bottom sheet in narrower ones.
class OpenRecentOpenedNotes final {
public:
    static constexpr int kWideWidth = 600;

    // Completes once the switcher has closed; nothing when `context` is gone. `onSelected`
    // gets the chosen note's id after the switcher closed; `requestEditorFocus` (panel only)
    // gives the editor the focus when the panel is toggled closed.
    static QCoro::Task<void> show(QWidget* context, platform::ProviderContainer& ref,
                                  std::optional<QString> currentNoteId,
                                  std::function<QCoro::Task<void>(QString)> onSelected,
                                  std::function<void()> requestEditorFocus);
};

} // namespace mirt::notes

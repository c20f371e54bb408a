#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace mirt::ui_kit {
class AppAlertDialog;
}

namespace mirt::spaces {

// The small "New Space" dialog: one name field that takes the focus, Cancel and Save. Save
// (or Enter) applies the name rule: a valid name closes the dialog with the trimmed text, an
// invalid one shows its message and the dialog stays. It is an in-window alert dialog, not a
// surface of the modal layer.
class CreateSpaceDialog final {
public:
    static constexpr auto kSaveAction = "save";

    // The dialog, not yet shown. Its answer is the action "save" with the name in the
    // dialog's property "spaceName", or nothing when cancelled.
    [[nodiscard]] static ui_kit::AppAlertDialog* build();
    // Shows the dialog over the window of `context` and completes with the trimmed valid name,
    // or none when it was cancelled or dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> show(QWidget* context);
};

} // namespace mirt::spaces

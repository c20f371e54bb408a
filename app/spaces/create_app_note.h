#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {

// The action behind "app.cmd.create_note": nothing while the trash is shown; a blank note in
// the embedded editor on a window at least 600 pixels wide; the route "/note/new" otherwise.
class CreateAppNote final {
public:
    static constexpr auto kNewNoteRoute = "/note/new";

    static QCoro::Task<void> start(QWidget* context, platform::ProviderContainer& container);
};

} // namespace mirt::spaces

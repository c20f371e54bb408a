#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {

// The action behind "app.cmd.create_space": asks for a name and creates the space. A core
// failure is logged and shown as an error toast.
class CreateAppSpace final {
public:
    static QCoro::Task<void> show(QWidget* context, platform::ProviderContainer& container);
};

} // namespace mirt::spaces

#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {

// The "Space Settings" modal, the surface spaceEdit of the modal layer.
class SpaceEditDialog final {
public:
    // Opens the space settings over the window of `context`, or closes them when they are the
    // open surface; completes once the modal has closed. Nothing happens without a context or
    // a state container around it.
    static QCoro::Task<void> show(QWidget* context);
    static QCoro::Task<void> show(platform::ProviderContainer& container, QWidget* context);
    // The settings page inside its scaffold (title, New Space, close), as the modal shows it.
    [[nodiscard]] static QWidget* buildPage(platform::ProviderContainer& container);
};

} // namespace mirt::spaces

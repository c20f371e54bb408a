#pragma once

#include "platform/provider_container.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace mirt::spaces {

// Opens the space and tag selector for the window of `context`: the centred overlay on windows
// at least 600 pixels wide, the bottom sheet on narrower ones. Completes when it has closed;
// a failure to open is logged, never raised.
class OpenSpaceSelector final {
public:
    static constexpr int kWideMinWidth = 600;

    static QCoro::Task<> show(QWidget* context, platform::ProviderContainer& container);
};

} // namespace mirt::spaces

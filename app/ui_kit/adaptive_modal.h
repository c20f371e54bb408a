#pragma once

#include "platform/provider_container.h"
#include "ui_kit/adaptive_modal_types.h"
#include "ui_kit/modal_navigator.h"

#include <QCoro/QCoroTask>
#include <QVariant>

class QWidget;

namespace mirt::ui_kit {

// The one way to show a modal with pages of its own: a centred dialog of a size class on
// windows wider than 523 pixels, a bottom sheet on narrower ones. The modal holds its own page
// stack; pages reach it through AdaptiveModalScope and ModalNavigator.
class AdaptiveModal final {
public:
    // Shows the modal over the window of `context` and completes with the result it was closed
    // with (invalid when closed without one, when `context` is gone, or on a failure). Does not
    // register with the modal layer; see open(). Texts are taken by value: a coroutine keeps
    // its arguments past the caller's temporaries.
    static QCoro::Task<QVariant> show(QWidget* context, QString initialRoute,
                                      ModalRouteFactory onGenerateRoute,
                                      AdaptiveModalOptions options = {});

    // Opens the modal as the surface `id` through the modal layer: other surfaces close first,
    // asking for an open `id` closes it instead, and the layer hears when it has closed.
    static QCoro::Task<QVariant> open(platform::ProviderContainer& container, QWidget* context,
                                      AppModalSurfaceId id, QString initialRoute,
                                      ModalRouteFactory onGenerateRoute,
                                      AdaptiveModalOptions options = {});
};

} // namespace mirt::ui_kit

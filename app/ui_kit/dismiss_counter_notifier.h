#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::ui_kit {

// A request counter between screens that hold no reference to each other: a requester adds 1,
// listeners react to every change and never read the value.
class DismissCounterNotifier final : public platform::Notifier<int> {
public:
    explicit DismissCounterNotifier(QObject* parent = nullptr) : Notifier(0, parent) {}

    void trigger() { setState(state() + 1); }
};

// Ticks when the modal layer asks the home screen's navigation sheet to close.
inline const platform::Provider<DismissCounterNotifier> dismissNavigationAdaptiveSheetProvider{
    "dismissNavigationAdaptiveSheetProvider"};
// Ticks when the modal layer asks the note editor's preview or properties sheet to close.
inline const platform::Provider<DismissCounterNotifier> dismissEditorAdaptiveSheetProvider{
    "dismissEditorAdaptiveSheetProvider"};

} // namespace mirt::ui_kit

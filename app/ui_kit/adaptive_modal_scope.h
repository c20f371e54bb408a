#pragma once

#include <QVariant>

class QWidget;

namespace mirt::ui_kit {

// What a page inside an adaptive modal can do with the modal around it.
class AdaptiveModalScope {
public:
    virtual ~AdaptiveModalScope() = default;

    // Closes the whole modal; `result` goes to whoever opened it (none when invalid).
    virtual void close(const QVariant& result = {}) = 0;
    // True when the modal shows as a bottom sheet, false for a dialog.
    [[nodiscard]] virtual bool isSheet() const = 0;

    // The modal around `widget`, or null outside any modal.
    [[nodiscard]] static AdaptiveModalScope* maybeOf(const QWidget* widget);
    // The modal around `widget`; the widget must be inside one.
    [[nodiscard]] static AdaptiveModalScope& of(const QWidget* widget);
};

} // namespace mirt::ui_kit

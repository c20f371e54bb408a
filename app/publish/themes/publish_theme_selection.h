#pragma once

#include "platform/notifier.h"

#include <QString>
#include <optional>

namespace mirt::publish {

// The theme the picker has selected: owner "/" name of a tapped row, or the form's text it
// opened with. Lives while the picker is shown.
class PublishThemeSelection final : public platform::Notifier<std::optional<QString>> {
public:
    explicit PublishThemeSelection(std::optional<QString> initial, QObject* parent = nullptr)
        : Notifier(std::move(initial), parent)
    {}

    void set(std::optional<QString> value) { setState(std::move(value)); }
    // A non-empty selection can be confirmed.
    [[nodiscard]] bool isConfirmable() const { return state() && !state()->isEmpty(); }
};

} // namespace mirt::publish

#pragma once

#include "platform/notifier.h"
#include "properties/json_form_edit_session.h"

#include <optional>

namespace mirt::properties {

// The edit session the keyboard toolbar acts on; none while no field is being edited.
class JsonEditSessionNotifier final : public platform::Notifier<std::optional<JsonFormEditSession>> {
public:
    explicit JsonEditSessionNotifier(QObject* parent = nullptr) : Notifier(std::nullopt, parent) {}

    void setSession(std::optional<JsonFormEditSession> session) { setState(std::move(session)); }
};

} // namespace mirt::properties

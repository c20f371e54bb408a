#pragma once

#include "platform/notifier.h"

#include <nlohmann/json.hpp>

namespace mirt::properties {

// The last export of a property tree. Every export notifies, even with equal content: each one
// stands for an edit the host may want to store.
class MetaMapNotifier final : public platform::Notifier<nlohmann::ordered_json> {
public:
    explicit MetaMapNotifier(QObject* parent = nullptr)
        : Notifier(nlohmann::ordered_json::object(), parent)
    {}

    void setValue(nlohmann::ordered_json map) { setState(std::move(map)); }

protected:
    bool updateShouldNotify(const nlohmann::ordered_json&, const nlohmann::ordered_json&) const override
    {
        return true;
    }
};

} // namespace mirt::properties

#pragma once

#include <QString>

namespace mirt::commands {

// One of the user's script commands as the core lists it.
struct UserScriptCommand final {
    QString id;
    QString title;
    QString description;
    QString script;

    bool operator==(const UserScriptCommand&) const = default;
};

} // namespace mirt::commands

#pragma once

#include "publish/deploy/deploy_settings.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace mirt::publish {

// The credentials document: {"vercel", "netlify", "edgeone_cn", "edgeone_global"}, each null
// or {"token", "secretId", "secretKey"} with texts or nulls.
class DeployCredentialsDocument final {
public:
    // Always all four platform members and all three fields of a present record.
    [[nodiscard]] static nlohmann::ordered_json encode(const DeploySettings& settings);
    [[nodiscard]] static QString encodeText(const DeploySettings& settings);
    // Throws std::runtime_error for a member of the wrong type. The older "edgeone" member is
    // read as "edgeone_cn" when that one is absent or null.
    [[nodiscard]] static DeploySettings decode(const nlohmann::ordered_json& object);
};

} // namespace mirt::publish

#pragma once

#include "deploy/deploy_records.h"

#include <string>

namespace vesko::deploy {

// Reads one file of the site for upload; fails when it changed size since it was listed.
class DeployFileReader final {
public:
    [[nodiscard]] static std::string read(const DeployFile& file);
};

} // namespace vesko::deploy

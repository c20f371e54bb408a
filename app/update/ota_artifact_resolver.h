#pragma once

#include "update/ota_artifact_quad.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::update {

// Picks the package of a flat manifest: "artifact_download_url" and its siblings when given,
// else the variant for this machine's processor ("artifact_arm64_…", or "artifact_intel_…"
// before "artifact_x64_…"). A package built for another processor is never picked: it could
// not run here.
class OtaArtifactResolver final {
public:
    enum class Processor { x86_64, arm64, other };

    // The processor this program runs on (QSysInfo::currentCpuArchitecture).
    [[nodiscard]] static Processor hostProcessor();

    [[nodiscard]] static std::optional<OtaArtifactQuad> resolve(const nlohmann::json& flat,
                                                                Processor processor);

private:
    [[nodiscard]] static std::optional<OtaArtifactQuad> candidate(const nlohmann::json& flat,
                                                                  const std::string& prefix);
};

} // namespace mirt::update

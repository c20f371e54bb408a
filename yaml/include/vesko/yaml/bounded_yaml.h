#pragma once

#include "vesko/yaml/yaml_refusal.h"

#include <yaml-cpp/node/node.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

// Every YAML text the program reads (front matter, meta and site configuration typed in the
// properties editor, themes, script catalogues, colour themes) goes through here: a few hundred
// bytes of nested aliases ("billion laughs") expand to gigabytes of nodes, and an alias inside
// its own anchor's value to a cycle, so what the text becomes is measured from the parser's
// events before any node is built.
namespace vesko::yaml {

struct YamlLimits {
    // Values (scalars, lists and mappings) with the aliases expanded: yaml-cpp spends about
    // 460 bytes on each one it reads.
    std::uint64_t maxValues = 100000;
    // Aliases expanded, those inside expanded values included.
    std::uint64_t maxAliases = 1000;
    // Text that aliases add to what the text itself holds.
    std::uint64_t maxAliasBytes = 1ull << 20;
    // The document's mapping and the 64 levels the store keeps in meta.
    int maxDepth = 65;
};

class YamlRefused final : public std::runtime_error {
public:
    explicit YamlRefused(YamlRefusal refusal);
    [[nodiscard]] const YamlRefusal& refusal() const { return m_refusal; }

private:
    YamlRefusal m_refusal;
};

// The refusal of the first document of the text, none when it keeps within the limits (or is
// no YAML at all, which load finds out).
[[nodiscard]] std::optional<YamlRefusal> measure(std::string_view text, const YamlLimits& limits = {});

// The first document of the text. Throws YamlRefused past the limits, YAML::Exception for text
// that is not YAML.
[[nodiscard]] YAML::Node load(std::string_view text, const YamlLimits& limits = {});

} // namespace vesko::yaml

#pragma once

#include "exchange/exchange_options.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesko::exchange {

// What a front matter block becomes once its aliases are expanded, measured from the YAML
// parser's events before any node is built: a few hundred bytes of nested aliases ("billion
// laughs") expand to gigabytes, and an alias inside its own anchor's value to a cycle.
class FrontMatterMeasure final {
public:
    // Why the block must not be read, in words for the log; none when it keeps within the
    // limits (or is no YAML at all, which the block's load finds out the same way).
    [[nodiscard]] static std::optional<std::string> problem(std::string_view block,
                                                            const ImportLimits& limits);
};

} // namespace vesko::exchange

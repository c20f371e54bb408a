#pragma once
// JSON forms of the Markdown operations' results, and the shared-buffer steps the driver
// takes for the highlight operations (the text comes as an argument).

#include "core_bridge/core_lib_api.h"
#include "core_bridge/markdown_highlight.h"
#include "driver_arguments.h"

#include <cstdint>

namespace vesko_call {

[[nodiscard]] Json toJson(const mirt::core_bridge::MarkdownPreviewFragmentResult& result);
[[nodiscard]] Json toJson(const mirt::core_bridge::CursorContext& context);
[[nodiscard]] Json toJson(const mirt::core_bridge::AstTag& tag);
// The result's fields with node kinds by name; a failure as {"failure": reason, "message"}.
[[nodiscard]] Json toJson(const mirt::core_bridge::MarkdownHighlightOutcome& outcome);

// Writes "text" into the shared buffer and analyses it with the selection "selectionStart"
// and "selectionEnd" (default 0).
[[nodiscard]] mirt::core_bridge::MarkdownHighlightOutcome
highlightFromArguments(mirt::core_bridge::CoreLibApi& api, const DriverArguments& args);

// The hash to ask about: of "text" analysed first when given, else the argument
// "contentHash". Throws when the analysis fails.
[[nodiscard]] uint64_t contentHashFromArguments(mirt::core_bridge::CoreLibApi& api,
                                                const DriverArguments& args);

} // namespace vesko_call

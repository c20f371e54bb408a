#pragma once

#include "editor_tools/templates/template_hole.h"

#include <QList>
#include <cstdint>
#include <memory>
#include <optional>

namespace mirt::editor_tools {

// The placeholders of the note text in text order and the one the user is at. Immutable and
// shared: listeners compare states by identity, so every newly built state is news.
struct TemplateSessionState final {
    QList<TemplateHole> holes;
    // Index into `holes`; -1 when no placeholder is current.
    int currentIndex = -1;
    // The current placeholder's number; kept as an anchor while `currentIndex` is -1, so that
    // the next move continues after a placeholder the user typed over.
    std::optional<int64_t> currentHoleId;

    // The one shared state without placeholders.
    [[nodiscard]] static std::shared_ptr<const TemplateSessionState> empty();
};

using TemplateSessionStatePtr = std::shared_ptr<const TemplateSessionState>;

} // namespace mirt::editor_tools

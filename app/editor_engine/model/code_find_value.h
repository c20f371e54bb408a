#pragma once

#include "editor_engine/model/code_find_result.h"

#include <optional>

namespace mirt::engine {

// The state of an open find: the option, its result when one is known, and whether a search
// for a changed pattern is still under way.
struct CodeFindValue final {
    CodeFindOption option;
    bool replaceMode = false;
    std::optional<CodeFindResult> result;
    bool searching = false;

    [[nodiscard]] bool operator==(const CodeFindValue& other) const
    {
        return option == other.option && result == other.result && searching == other.searching;
    }

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("{option: %1 replaceMode: %2 result: %3 searching:%4}")
            .arg(option.toString(), replaceMode ? QStringLiteral("true") : QStringLiteral("false"),
                 result ? result->toString() : QStringLiteral("null"),
                 searching ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

} // namespace mirt::engine

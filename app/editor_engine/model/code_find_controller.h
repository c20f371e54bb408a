#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_find_value.h"

#include <QList>
#include <memory>
#include <optional>

namespace mirt::engine {

class CodeFindField;
class CodeLineEditingController;

// Finds the text of its find field in one editor's document on a background worker, keeps the
// matches and the current one, steps through them with wrap-around and unfolds folded lines so
// that the current match can be seen. No value means that find is closed; a host opens it by
// writing a value and closes it by writing none.
class CodeFindController {
public:
    virtual ~CodeFindController() = default;

    // Over the editing controller (an editor view's forwarding delegate stands for its target
    // at this moment).
    [[nodiscard]] static std::unique_ptr<CodeFindController>
    create(CodeLineEditingController& controller);

    [[nodiscard]] virtual const std::optional<CodeFindValue>& value() const = 0;
    virtual void setValue(std::optional<CodeFindValue> value) = 0;
    virtual void addListener(const Listener& listener) = 0;
    virtual void removeListener(const Listener& listener) = 0;

    [[nodiscard]] virtual CodeFindField& findInputController() = 0;
    [[nodiscard]] virtual CodeFindField& replaceInputController() = 0;
    virtual void focusOnFindInput() = 0;

    virtual void nextMatch() = 0;
    virtual void previousMatch() = 0;
    // The current match in top-level line coordinates; none inside folded lines.
    [[nodiscard]] virtual std::optional<CodeLineSelection> currentMatchSelection() const = 0;
    // Every match outside folded lines in top-level line coordinates; none without a result.
    [[nodiscard]] virtual std::optional<QList<CodeLineSelection>> allMatchSelections() const = 0;
    [[nodiscard]] virtual std::optional<CodeLineSelection>
    convertMatchToSelection(const CodeLineSelection& match) const = 0;

    virtual void dispose() = 0;
};

} // namespace mirt::engine

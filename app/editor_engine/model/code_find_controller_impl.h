#pragma once

#include "editor_engine/model/background_tasker.h"
#include "editor_engine/model/code_find_controller.h"
#include "editor_engine/model/code_find_field.h"

#include <memory>

namespace mirt::engine {

// The find controller: searches on its own worker over a copy of the document whenever the
// pattern or the text changes, and applies the newest answer on the owner's thread.
class CodeFindControllerImpl final : public CodeFindController {
public:
    explicit CodeFindControllerImpl(CodeLineEditingController& controller);
    ~CodeFindControllerImpl() override;

    [[nodiscard]] const std::optional<CodeFindValue>& value() const override { return m_value; }
    void setValue(std::optional<CodeFindValue> value) override;
    void addListener(const Listener& listener) override { m_notifier.addListener(listener); }
    void removeListener(const Listener& listener) override { m_notifier.removeListener(listener); }

    [[nodiscard]] CodeFindField& findInputController() override { return m_findInput; }
    [[nodiscard]] CodeFindField& replaceInputController() override { return m_replaceInput; }
    void focusOnFindInput() override;

    void nextMatch() override;
    void previousMatch() override;
    [[nodiscard]] std::optional<CodeLineSelection> currentMatchSelection() const override;
    [[nodiscard]] std::optional<QList<CodeLineSelection>> allMatchSelections() const override;
    [[nodiscard]] std::optional<CodeLineSelection>
    convertMatchToSelection(const CodeLineSelection& match) const override;

    void dispose() override;

    // A search is running or waiting on the worker.
    [[nodiscard]] bool isSearchPending() const { return m_tasker.isBusy(); }

private:
    struct Payload {
        CodeLines codeLines;
        CodeLineSelection selection;
        CodeFindOption option;
    };

    static std::optional<CodeFindResult> search(const Payload& payload);

    void onFindPatternChanged();
    void updateResult();
    void step(int delta);
    void expandChunkIfNeeded(const CodeFindValue& value);
    void expandChunkIfSelectionInvisible(const CodeLineSelection& match);

    CodeLineEditingController& m_controller;
    // Expired: the controller went first, with the listener this part left on it.
    std::weak_ptr<const void> m_controllerLifetime;
    std::optional<CodeFindValue> m_value;
    ChangeNotifier m_notifier;
    CodeFindField m_findInput;
    CodeFindField m_replaceInput;
    Listener m_controllerListener;
    Listener m_patternListener;
    BackgroundTasker<Payload, std::optional<CodeFindResult>> m_tasker;
    bool m_shouldNotUpdateResults = false;
    bool m_disposed = false;
};

} // namespace mirt::engine

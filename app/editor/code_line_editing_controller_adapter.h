#pragma once

#include "commands/code_line_editing_controller_adapter.h"
#include "editor_engine/model/change_notifier.h"

namespace mirt::editor {

class VeskoCodeEditingController;

// The note's editing controller seen as a text field: linear offsets converted to and from the
// engine's (line, column) positions, clamped. The editing model owns the controller and calls
// detach() before releasing it.
class CodeLineEditingControllerAdapter final : public commands::CodeLineEditingControllerAdapter {
public:
    explicit CodeLineEditingControllerAdapter(VeskoCodeEditingController& controller);
    ~CodeLineEditingControllerAdapter() override;
    CodeLineEditingControllerAdapter(const CodeLineEditingControllerAdapter&) = delete;
    CodeLineEditingControllerAdapter& operator=(const CodeLineEditingControllerAdapter&) = delete;

    [[nodiscard]] QString text() const override;
    [[nodiscard]] engine::TextEditingValue value() const override;
    // Builds the new line list, converts the selection against it and replaces the engine's
    // value in one change (the old value becomes its previous one); the editing hooks stay out.
    void setValue(const engine::TextEditingValue& value) override;
    [[nodiscard]] engine::TextSelection selection() const override;
    void setSelection(const engine::TextSelection& selection) override;
    void runRevocableOp(const std::function<void()>& operation) override;
    [[nodiscard]] engine::CodeLinePosition positionAt(int offset) const override;
    [[nodiscard]] uint64_t latestContentHash() const override;
    void addListener(const engine::Listener& listener) override;
    void removeListener(const engine::Listener& listener) override;

    // Ends the relay of the controller's changes; later calls read nothing new.
    void detach();
    [[nodiscard]] bool isAttached() const { return m_controller != nullptr; }

private:
    VeskoCodeEditingController* m_controller;
    engine::Listener m_relay;
    engine::ChangeNotifier m_listeners;
};

} // namespace mirt::editor

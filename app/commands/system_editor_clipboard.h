#pragma once

#include "editor_engine/model/code_clipboard.h"

namespace mirt::commands {

// The system clipboard's plain text, for the editing commands' copy.
class SystemEditorClipboard final : public engine::CodeClipboard {
public:
    void writeText(const QString& text) override;
    void readText(std::function<void(std::optional<QString>)> onRead) override;
};

} // namespace mirt::commands

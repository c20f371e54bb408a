#pragma once

#include "editor_engine/model/code_clipboard.h"

namespace mirt::engine {

// A clipboard that lives in memory, for controllers without a window and for tests.
class MemoryCodeClipboard final : public CodeClipboard {
public:
    void writeText(const QString& text) override { m_text = text; }
    void readText(std::function<void(std::optional<QString>)> onRead) override { onRead(m_text); }

    [[nodiscard]] const std::optional<QString>& text() const { return m_text; }
    void setText(std::optional<QString> text) { m_text = std::move(text); }

private:
    std::optional<QString> m_text;
};

} // namespace mirt::engine

#pragma once

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QString>
#include <optional>

namespace mirt::commands {
class EditorCommandManager;
}

namespace mirt::editor {

// The editor's end of a running script: each text command of the script arrives as one JSON
// text ({"type": ..., "params": {...}}) and runs to completion on the interface thread before
// its answer (itself JSON, or none) goes back. Offsets are UTF-16 code units; offsets out of
// range are clamped, never a failure. Every check happens before the note is touched, so a
// failed command changes nothing.
class JsTextBridge final {
public:
    static inline const QString kFailurePrefix = QStringLiteral("处理 JS 指令失败: ");
    static inline const QString kCommandSeparator = QStringLiteral("\n指令内容: ");
    // Above this change of length, setText logs a warning (the replacement happens anyway).
    static constexpr int kLargeLengthChange = 10000;

    explicit JsTextBridge(commands::EditorCommandManager& manager) : m_manager(manager) {}

    // The callback handed to the core's runCommand. Fails with std::runtime_error whose text
    // is kFailurePrefix, the underlying error, kCommandSeparator and the command as received.
    std::optional<QString> handle(const QString& commandJson);

    // "zh-CN", or the language alone when the locale names no country; never the script.
    [[nodiscard]] static QString localeTag(const QLocale& locale);

private:
    std::optional<QString> run(const QString& commandJson);

    commands::EditorCommandManager& m_manager;
};

} // namespace mirt::editor

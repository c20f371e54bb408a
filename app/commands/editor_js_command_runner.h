#pragma once

#include "core_bridge/script_command_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>

class QWidget;

namespace mirt::core_bridge {
class CoreLibApi;
}

namespace mirt::commands {

// Runs one user script command against the open editor: the core runs the script, which
// reaches the note through `textCommand` (the editor's text-command bridge). A result of
// "find_replace" (any letter case) opens find and replace; a failure shows an error toast for
// 8 seconds, unless the editor has gone meanwhile. Made for one run.
class EditorJsCommandRunner final {
public:
    static inline const QString kFailurePrefixEn = QStringLiteral("Command execution failed: ");
    static inline const QString kFailurePrefixZh = QStringLiteral("命令执行失败: ");
    static constexpr std::chrono::milliseconds kFailureToastDuration{8000};

    struct Inputs {
        core_bridge::CoreLibApi& core;
        core_bridge::TextCommandCallback textCommand;
        // Opens the editor's find and replace panel; none: the result word does nothing.
        std::function<void()> onOpenFindReplace;
    };

    explicit EditorJsCommandRunner(Inputs inputs) : m_inputs(std::move(inputs)) {}

    // Completes when the script has ended and its result or failure was handled; never
    // raises. `isMounted` tells whether the editor behind `context` is still shown.
    QCoro::Task<void> run(QPointer<QWidget> context, std::function<bool()> isMounted,
                          QString script);

    // The toast text: the prefix of the interface language, then the error's text form with
    // the core's error class name replaced by "Error".
    [[nodiscard]] static QString failureText(const std::exception_ptr& error, bool chinese);

private:
    Inputs m_inputs;
};

} // namespace mirt::commands

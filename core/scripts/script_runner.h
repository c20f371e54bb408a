#pragma once

#include "scripts/script_host.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace vesko::scripts {

// Runs one script command. Each run gets a fresh QJSEngine on a thread of its own, so that a
// script waiting for the editor's answer holds no worker of the core. The script sees only
// `editor.send(type, params)`, which carries one text command through `send` and resolves
// with its decoded answer, and `console.log`: no files, network, timers or imports. A
// watchdog stops a run that takes longer than the time limit.
class ScriptRunner final {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{15000};
    // How long a stopped run may take to end. The engine's interrupt cannot reach a script
    // waiting inside `send`; past this the run is reported stopped and its thread is left to
    // end on its own when `send` returns.
    static constexpr std::chrono::milliseconds kDefaultStopGrace{2000};

    // The limit of a run: kDefaultTimeLimit unless VESKO_SCRIPT_TIME_LIMIT_MS names another.
    [[nodiscard]] static std::chrono::milliseconds timeLimit();

    // Blocks until the script has ended, or at most `limit` plus `stopGrace`; answers its
    // result as text (none when it returned nothing). Throws std::runtime_error with the
    // script's error, or with "script stopped after N seconds" when the limit passed (followed
    // by ": the editor did not answer" when the script was waiting inside `send`).
    // `abandonSend`, when given, is called once the limit passed and should make a waiting
    // `send` return. `send` must own what it uses: it may outlive this call.
    [[nodiscard]] static std::optional<QString>
    run(const QString& script, const ScriptHost::Send& send, std::chrono::milliseconds limit,
        const std::function<void()>& abandonSend = {},
        std::chrono::milliseconds stopGrace = kDefaultStopGrace);
};

} // namespace vesko::scripts

#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// Launcher quick actions ("new note" from the dock or the taskbar). The desktop launcher offers
// none here, so nothing is ever pending; the home screen's launch sequence still asks.
class QuickActionsService final {
public:
    static inline const QString kCreateNote = QStringLiteral("app.quick_action.create_note");

    [[nodiscard]] static QuickActionsService& instance();

    // Registers the actions with the launcher; nothing to register here.
    QCoro::Task<void> prepare();
    // Whether the pending quick action is "create note"; consumes it either way.
    [[nodiscard]] bool consumeCreateNotePending();
    [[nodiscard]] bool isConsumed() const noexcept { return m_consumed; }

private:
    QuickActionsService() = default;
    bool m_consumed = false;
    std::optional<QString> m_pendingType;
};

} // namespace mirt::shell

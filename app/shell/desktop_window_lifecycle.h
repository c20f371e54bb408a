#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// Wraps the application's root view and answers the window's close request: the open note and
// its view state are made safe once, then the window closes. A save that hangs is given up
// after a time limit so that it never keeps the user from quitting; a save that fails keeps
// the window open once and says so, and the next close quits without saving again.
class DesktopWindowLifecycle final : public QWidget {
    Q_OBJECT
public:
    // Saves the open note and writes the editor's view state, last session and recent notes;
    // filled in by the frame once the note editor exists.
    using ExitPersistence = std::function<QCoro::Task<void>()>;

    static constexpr std::chrono::milliseconds kExitPersistenceTimeLimit{5000};

    explicit DesktopWindowLifecycle(QWidget* child, ExitPersistence persistAll = {},
                                    QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return m_child; }
    void setExitPersistenceTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    // Whether the exit persistence has been started; it runs at most once per process.
    [[nodiscard]] bool exitPersistenceStarted() const { return m_phase != Phase::idle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Phase { idle, persisting, settled };

    void watchWindow();
    QCoro::Task<void> persistThenClose();

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_window;
    ExitPersistence m_persistAll;
    std::chrono::milliseconds m_timeLimit = kExitPersistenceTimeLimit;
    Phase m_phase = Phase::idle;
};

} // namespace mirt::shell

#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QAbstractScrollArea;
class QTimer;

namespace mirt::notes {

// Pull to refresh around the note list's scrollables: a downward pull while a scrollable is at
// its top (a touch drag, a touchpad or wheel scroll past the top, or a mouse drag on a panel)
// beyond 64 px starts the refresh action and shows a spinner in the primary colour until the
// action has finished. A disabled wrapper offers no pull.
class NoteListPullRefresh final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTriggerDistance = 64;

    using RefreshAction = std::function<QCoro::Task<void>()>;

    NoteListPullRefresh(RefreshAction action, QWidget* child, QWidget* parent = nullptr);

    // Scrollables whose top edge can be pulled; they stay owned by their parents.
    void watch(QAbstractScrollArea* area);
    void setEnabledPull(bool enabled);
    [[nodiscard]] bool isPullEnabled() const { return m_enabled; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    // How far the current pull has gone.
    [[nodiscard]] double pullDistance() const { return m_pull; }

    // Adds to the current pull, as a gesture does; starts the refresh beyond the trigger.
    void pullBy(double distance);
    // Ends the gesture: a pull beyond the trigger refreshes, a shorter one springs back.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Spinner;
    static QCoro::Task<void> run(QPointer<NoteListPullRefresh> self, RefreshAction action);
    [[nodiscard]] bool atTop(QObject* watched) const;
    void startRefresh();
    void finishRefresh();
    // Shows how far the pull has gone.
    void showPullProgress();

    RefreshAction m_action;
    QWidget* m_child;
    QWidget* m_spinner;
    QTimer* m_wheelIdle;
    QTimer* m_spin;
    bool m_enabled = true;
    bool m_refreshing = false;
    double m_pull = 0;
    bool m_dragging = false;
    double m_dragStartY = 0;
};

} // namespace mirt::notes

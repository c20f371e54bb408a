#pragma once

#include "ui_kit/toast.h"

#include <QPointer>
#include <QWidget>

namespace mirt::ui_kit {

// The toast facility of one top-level window: a column of toasts at the bottom centre, drawn
// above every page and modal layer. Toasts close after their time or when clicked.
class ToastLayer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxVisible = 4;
    // From the window's bottom edge to the lowest toast.
    static constexpr int kBottomMargin = 32;
    // Below this width the window's floating buttons (new note, preview: 48 high, 16 to 24 from
    // the edge) share the bottom corner with the toasts, which then stand above them.
    static constexpr int kNarrowWidth = 600;
    static constexpr int kNarrowBottomClearance = 84;

    // Installs the layer on the top-level window of `window` (once; returns the existing one).
    static ToastLayer* install(QWidget* window);
    // The layer of the window of `widget`, or null.
    [[nodiscard]] static ToastLayer* of(const QWidget* widget);
    // The layer of the active window, else of any top-level window that has one.
    [[nodiscard]] static ToastLayer* forApplication();

    void addToast(const QString& message, ToastKind kind, std::chrono::milliseconds duration);
    [[nodiscard]] int toastCount() const;
    [[nodiscard]] QStringList messages() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ToastLayer(QWidget* window);
    void relayout();
    void remove(QWidget* card);

    QPointer<QWidget> m_window;
    QList<QWidget*> m_cards;
};

} // namespace mirt::ui_kit

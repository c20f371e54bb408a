#pragma once

#include "ui_kit/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace mirt::ui_kit {

class AppPopupMenuItem;

// The application's popup menu, drawn inside the window (never a native popup window): a
// rounded surface of rows opened at a point, answering the chosen row's value. A press outside
// or Escape closes it without a choice; Up, Down and Enter choose with the keyboard.
class AppPopupMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 12;

    explicit AppPopupMenu(QWidget* parent = nullptr);

    // Takes ownership of `item`.
    void addItem(AppPopupMenuItem* item);
    // A row that is not an item (a row of icon buttons); takes ownership.
    void addEntry(QWidget* entry);
    [[nodiscard]] QList<AppPopupMenuItem*> items() const { return m_items; }

    // Shows the menu in the window of `context` with its top-left corner at `globalPos`, moved
    // inside the window when it would stick out, and inside the dialog or sheet that holds
    // `context` when it fits there. From here on the open layer owns the menu and
    // deletes it after closing.
    void popup(QWidget* context, QPoint globalPos);
    // Closes the menu without a choice.
    void closeMenu();
    [[nodiscard]] bool isOpen() const { return m_overlay != nullptr; }

    // Opens the menu and completes with the chosen value, or an invalid value when it closed
    // without a choice.
    [[nodiscard]] QCoro::Task<QVariant> exec(QWidget* context, QPoint globalPos);

signals:
    void triggered(const QVariant& value);
    // After every close, chosen or not.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The surface of the open layer (a dialog, a sheet) that `context` lies in; null for none.
    [[nodiscard]] static QWidget* enclosingModalSurface(QWidget* context);

private:
    void highlight(int index);
    void moveHighlight(int step);
    void choose(const QVariant& value);

    QList<AppPopupMenuItem*> m_items;
    QPointer<ModalOverlay> m_overlay;
    int m_highlighted = -1;
};

} // namespace mirt::ui_kit

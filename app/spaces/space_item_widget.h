#pragma once

#include "core_bridge/space_tag_records.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace mirt::spaces {

// One row of the space settings list: a drag handle, the name, and, when the row is selected
// or the dialog is idle, Edit and Delete. While the dialog is busy the row and its buttons do
// nothing. Delete asks first in an alert dialog; only a confirmed delete is reported.
class SpaceItemWidget final : public QWidget {
    Q_OBJECT
public:
    SpaceItemWidget(int index, const core_bridge::SpaceItem& space, bool selected, bool busy,
                    bool showDivider, QWidget* parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const core_bridge::SpaceItem& space() const { return m_space; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QWidget* dragHandle() const { return m_handle; }
    [[nodiscard]] QToolButton* editButton() const { return m_edit; }
    [[nodiscard]] QToolButton* deleteButton() const { return m_delete; }
    [[nodiscard]] bool showsActions() const;

    // Asks to confirm the delete; emits deleteConfirmed when confirmed.
    void confirmDelete();

signals:
    void tapped(int index);
    void editRequested(int index);
    void deleteConfirmed(int index);
    // The handle was pressed and moved: a drag of this row, in global coordinates.
    void dragStarted(int index, QPoint globalPos);
    void dragMoved(QPoint globalPos);
    void dragFinished(QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_index;
    core_bridge::SpaceItem m_space;
    bool m_selected;
    bool m_busy;
    bool m_showDivider;
    QLabel* m_handle;
    QLabel* m_title;
    QToolButton* m_edit;
    QToolButton* m_delete;
    bool m_dragging = false;
    bool m_pressed = false;
};

} // namespace mirt::spaces

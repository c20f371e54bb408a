#pragma once

#include <QWidget>

class QToolButton;

namespace mirt::notes {

// The bar over the bottom of the note list while notes are being selected: pin, unpin and
// delete, or delete and restore in the trash, acting on every selected note. Nothing selected
// leaves every button disabled.
class NoteListSelectionToolbar final : public QWidget {
    Q_OBJECT
public:
    explicit NoteListSelectionToolbar(QWidget* parent = nullptr);

    void setInTrash(bool inTrash);
    void setSelectedCount(qsizetype count);

    [[nodiscard]] QToolButton* pinButton() const { return m_pin; }
    [[nodiscard]] QToolButton* unpinButton() const { return m_unpin; }
    [[nodiscard]] QToolButton* deleteButton() const { return m_delete; }
    [[nodiscard]] QToolButton* restoreButton() const { return m_restore; }

signals:
    void pinRequested(bool pinned);
    void deleteRequested();
    void restoreRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QToolButton* m_pin;
    QToolButton* m_unpin;
    QToolButton* m_delete;
    QToolButton* m_restore;
    bool m_inTrash = false;
};

} // namespace mirt::notes

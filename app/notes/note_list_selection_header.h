#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace mirt::notes {

// The wide window's bar over the note list while notes are being selected: close, the number
// selected, and "Select all" or, when every loaded row is selected, "Clear selection".
class NoteListSelectionHeader final : public QWidget {
    Q_OBJECT
public:
    explicit NoteListSelectionHeader(QWidget* parent = nullptr);

    // All rows count as selected when at least one is loaded and the counts are equal.
    void setCounts(qsizetype selected, qsizetype loaded);
    [[nodiscard]] bool allSelected() const { return m_allSelected; }

    [[nodiscard]] QToolButton* closeButton() const { return m_close; }
    [[nodiscard]] QPushButton* selectAllButton() const { return m_selectAll; }
    [[nodiscard]] QLabel* countLabel() const { return m_count; }

signals:
    void closeRequested();
    void selectAllRequested();
    void clearSelectionRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QToolButton* m_close;
    QLabel* m_count;
    QPushButton* m_selectAll;
    bool m_allSelected = false;
};

} // namespace mirt::notes

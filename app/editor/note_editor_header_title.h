#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace mirt::editor {

// The title bar's title: "New Note" for a note not created yet, "Note deleted" in italics and
// inert for a note in the trash, else "Edit Note" with a drop-down arrow; a click on it opens
// the recent notes switcher.
class NoteEditorHeaderTitle final : public QWidget {
    Q_OBJECT
public:
    explicit NoteEditorHeaderTitle(std::function<void()> onTap, QWidget* parent = nullptr);

    void setState(bool isNew, bool isDeleted);
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool isItalic() const;
    [[nodiscard]] bool isTappable() const { return m_tappable; }
    // Same as a click on the title.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();

    std::function<void()> m_onTap;
    QLabel* m_label;
    QLabel* m_arrow;
    bool m_isNew = true;
    bool m_isDeleted = false;
    bool m_tappable = false;
};

} // namespace mirt::editor

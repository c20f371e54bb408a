#pragma once

#include <QPlainTextEdit>
#include <functional>

class QLabel;
class QToolButton;

namespace mirt::notes {

// The note list's search field: plain text on as many lines as the query needs (the field
// grows with it), never a line break, at most 50 characters, a search icon in front and a
// clear button at the end that the list view shows only while a query is applied.
class NoteListSearchField final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 50;

    explicit NoteListSearchField(QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return toPlainText(); }
    // Replaces the text and puts the caret after it.
    void setText(const QString& text);
    void setClearButtonVisible(bool visible);
    [[nodiscard]] bool isClearButtonVisible() const;
    [[nodiscard]] QToolButton* clearButton() const { return m_clear; }

    // Asked first for every key press; true takes the key.
    void setKeyHandler(std::function<bool(QKeyEvent*)> handler) { m_keyHandler = std::move(handler); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void clearRequested();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void enforceLimits();
    void updateHeight();
    void applyLook();
    [[nodiscard]] int contentHeight() const;

    QLabel* m_icon = nullptr;
    QToolButton* m_clear = nullptr;
    std::function<bool(QKeyEvent*)> m_keyHandler;
    bool m_enforcing = false;
};

} // namespace mirt::notes

#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace mirt::preview {

// A millimetre field of the custom page size: digits only, the suffix "mm", Arrow Up/Down step
// by 1 (10 with Shift) within 80..maxMm, an empty or unreadable text counting as 80.
class PdfCustomPageSizeField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinMm = 80;

    PdfCustomPageSizeField(const QString& label, int maxMm, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    // The trimmed text as a whole number, none when empty or unreadable.
    [[nodiscard]] std::optional<int> value() const;

signals:
    void edited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    int m_maxMm;
};

} // namespace mirt::preview

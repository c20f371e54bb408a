#pragma once

#include <QAbstractButton>
#include <QColor>

namespace mirt::properties {

// One framed choice of the add-field picker: a type (dot and name, centred) or the array
// switch (check box, label and the type preview). Selected options are tinted in their colour.
class JsonPickerOption final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { type, arraySwitch };

    JsonPickerOption(Kind kind, const QColor& color, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // The array switch's right-hand text.
    void setPreview(const QString& preview);
    [[nodiscard]] const QString& preview() const { return m_preview; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QColor m_color;
    bool m_selected = false;
    QString m_preview;
};

} // namespace mirt::properties

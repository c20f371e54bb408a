#pragma once

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace mirt::spaces {

// A space name text field: the hint "Enter space name", at most 50 user-perceived characters
// however they arrive (typed or pasted), and the name rule's message below it. The first edit
// after a message was shown removes it.
class SpaceNameField final : public QWidget {
    Q_OBJECT
public:
    explicit SpaceNameField(const QString& initialText = {}, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] QString text() const;
    void setMessage(const std::optional<QString>& message);
    [[nodiscard]] std::optional<QString> message() const { return m_message; }

    // Applies the name rule: the trimmed name when valid; otherwise shows the message.
    [[nodiscard]] std::optional<QString> validate();

signals:
    // Enter in the field.
    void submitted();

private:
    void onEdited(const QString& text);

    QLineEdit* m_edit;
    QLabel* m_error;
    QString m_accepted;
    std::optional<QString> m_message;
};

} // namespace mirt::spaces

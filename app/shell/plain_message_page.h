#pragma once

#include <QWidget>

class QLabel;

namespace mirt::shell {

// A plain page with one centred text in the interface language; it follows language changes.
class PlainMessagePage final : public QWidget {
    Q_OBJECT
public:
    PlainMessagePage(QString en, QString zh, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;

private:
    void refresh();

    QString m_en;
    QString m_zh;
    QLabel* m_label = nullptr;
};

} // namespace mirt::shell

#pragma once

#include <QWidget>

namespace mirt::shell {

// The frame's place for launcher quick actions; the desktop has none to handle, so it shows its
// child unchanged.
class QuickActionsHost final : public QWidget {
    Q_OBJECT
public:
    explicit QuickActionsHost(QWidget* child, QWidget* parent = nullptr);
};

} // namespace mirt::shell

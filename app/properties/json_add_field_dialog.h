#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace mirt::properties {

class JsonTreeController;

// The in-window dialog that adds a field of a chosen type to an object or the root (or the
// first item to an empty array). The picker lives in the controller from opening to closing;
// however the dialog ends, no picker of this parent is left behind.
class JsonAddFieldDialog final {
public:
    JsonAddFieldDialog() = delete;

    static constexpr auto kAddActionId = "add";
    static constexpr auto kCancelActionId = "cancel";

    // Completes when the dialog has closed.
    static QCoro::Task<void> show(QWidget* context, JsonTreeController* controller, int depth, QString parentId);
};

} // namespace mirt::properties

#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mirt::properties {

// The field now being edited, for the keyboard toolbar: what its buttons do.
struct JsonFormEditSession {
    QPointer<QWidget> focusNode;
    std::function<void()> onDone;
    std::function<void()> onCancel;
    std::function<void()> onDelete;
    std::function<void()> onNext;
    std::function<void()> onPrevious;
    bool canDelete = true;
};

} // namespace mirt::properties

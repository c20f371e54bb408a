#pragma once

#include <QString>

class QWidget;

namespace mirt::ui_kit {
class ModalOverlay;
}

namespace mirt::preview {

// The preview's modal progress dialog: a small ring and a message over a scrim, which neither
// the barrier nor Escape closes. Whoever opens it keeps the overlay and closes that object.
class PreviewProgressDialog final {
public:
    static constexpr const char* kObjectName = "PreviewProgressDialog";

    [[nodiscard]] static ui_kit::ModalOverlay* open(QWidget* context, const QString& message);
};

} // namespace mirt::preview

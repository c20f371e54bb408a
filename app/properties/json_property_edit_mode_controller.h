#pragma once

#include "platform/notifier.h"

namespace mirt::properties {

// Whether a dual-mode editor shows its YAML text; setting the value it has notifies nobody.
class JsonPropertyEditModeController final : public platform::Notifier<bool> {
    Q_OBJECT
public:
    explicit JsonPropertyEditModeController(QObject* parent = nullptr) : Notifier(false, parent) {}

    [[nodiscard]] bool isSourceMode() const { return state(); }
    void setSourceMode(bool isSource) { setState(isSource); }
};

} // namespace mirt::properties

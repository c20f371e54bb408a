#pragma once

#include <QString>

namespace mirt::fonts {

// How installing a catalogue font ended: success, or failure with one of the installer's texts.
struct FontInstallResult {
    bool succeeded = false;
    QString message; // empty on success

    [[nodiscard]] static FontInstallResult success() { return {true, {}}; }
    [[nodiscard]] static FontInstallResult failed(QString message)
    {
        return {false, std::move(message)};
    }

    friend bool operator==(const FontInstallResult&, const FontInstallResult&) = default;
};

} // namespace mirt::fonts

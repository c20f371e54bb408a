#pragma once

#include <QString>

namespace mirt::settings {

// The line artwork of the settings entries, as SVG documents; rows colour them.
class SettingsIcons final {
public:
    [[nodiscard]] static QString language();
    [[nodiscard]] static QString theme();
    [[nodiscard]] static QString font();
    [[nodiscard]] static QString exportNotes();
    [[nodiscard]] static QString importNotes();
    [[nodiscard]] static QString deploy();
    // A magnifier over text lines.
    [[nodiscard]] static QString searchIndex();
    [[nodiscard]] static QString help();
    [[nodiscard]] static QString contact();
    [[nodiscard]] static QString update();
    // The trailing mark of navigation entries.
    [[nodiscard]] static QString chevron();
};

} // namespace mirt::settings

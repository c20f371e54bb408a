#pragma once

#include <QString>
#include <optional>

namespace mirt::fonts {

// The two lines naming a font in lists: its title and, when it differs, its font id.
struct RemoteFontLabel {
    QString title;
    std::optional<QString> idLine;

    friend bool operator==(const RemoteFontLabel&, const RemoteFontLabel&) = default;
};

} // namespace mirt::fonts

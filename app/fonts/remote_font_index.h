#pragma once

#include "fonts/remote_font_index_item.h"

#include <QByteArray>
#include <QList>

namespace mirt::fonts {

// The font catalogue: the downloadable fonts in the catalogue's order.
struct RemoteFontIndex {
    QList<RemoteFontIndexItem> items;

    [[nodiscard]] static RemoteFontIndex fromJson(const FontJson& object);
    // Parses the catalogue's text; raises FontFormatError (also for a root that is not an
    // object) or a JSON parse error.
    [[nodiscard]] static RemoteFontIndex decode(const QByteArray& text);

    friend bool operator==(const RemoteFontIndex&, const RemoteFontIndex&) = default;
};

} // namespace mirt::fonts

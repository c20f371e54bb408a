#pragma once

#include <QColor>
#include <QIcon>

namespace mirt::settings {

// The line artwork of the exchange pages that the interface's own icon set lacks.
class ExchangeIcons final {
public:
    enum class Kind { calendar, download, upload };

    [[nodiscard]] static QIcon icon(Kind kind, const QColor& color, int size = 18);
};

} // namespace mirt::settings

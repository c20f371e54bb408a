#pragma once
// A note's share on the sharing service (module share), as it crosses the wire. The
// application reads only shareUrl; the core sends the share's id, when it was created and
// last sent (ms since the epoch) in the other three fields.

#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <cstdint>

namespace mirt::core_bridge {

struct ShareResult {
    QString extraText;
    int64_t extraNumber1 = 0;
    int64_t extraNumber2 = 0;
    QString shareUrl;

    [[nodiscard]] static ShareResult read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const ShareResult&) const = default;
};

QDebug operator<<(QDebug debug, const ShareResult& result);

} // namespace mirt::core_bridge

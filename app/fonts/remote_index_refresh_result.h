#pragma once

#include <QString>

namespace mirt::fonts {

// What a catalogue refresh came to.
struct RemoteIndexRefreshResult {
    enum class Kind {
        updated,         // a new catalogue was stored
        skippedByEtag,   // the cached catalogue is current
        failedKeepCache, // every mirror failed; the cached catalogue stays in use
        failed,          // every mirror failed and nothing is cached; see message
    };

    Kind kind = Kind::failed;
    QString message;

    friend bool operator==(const RemoteIndexRefreshResult&,
                           const RemoteIndexRefreshResult&) = default;
};

} // namespace mirt::fonts

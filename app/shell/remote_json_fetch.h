#pragma once

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mirt::shell {

// Why a remote JSON fetch failed; the message says what went wrong ("HTTP 404").
class RemoteJsonFetchError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fetches one JSON object over HTTP(S), such as a catalogue of publish themes.
class RemoteJsonFetch final {
public:
    struct Limits {
        // The whole request, from sending to the last byte.
        std::chrono::milliseconds timeout{15000};
        // A catalogue is small; anything larger is refused before it fills the memory.
        qint64 maxBytes = 4 * 1024 * 1024;
    };

    // GETs `url` and answers its body as a JSON object. Fails with RemoteJsonFetchError on an
    // address that is not http or https, a network error, a status other than 200, the time
    // limit, a body over the size limit, malformed UTF-8 or JSON, and JSON that is not an
    // object; each failure is logged once. The connection is closed in every case.
    [[nodiscard]] static QCoro::Task<QJsonObject> fetchObject(QString url);
    [[nodiscard]] static QCoro::Task<QJsonObject> fetchObject(QString url, Limits limits);
};

} // namespace mirt::shell

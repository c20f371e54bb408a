/*
 * Turns error codes into short fixed texts for the debug stream and finds headers in a finished
 * response by a linear scan.
 */
#include "platform/http_response.h"

namespace mirt::platform {

const char* httpErrorName(HttpError error) noexcept
{
    // Without a default case, a compiler that checks enum switches can point out an enumerator
    // that has no name here; the return below the switch serves values outside the enum.
    switch (error) {
    case HttpError::None:
        return "none";
    case HttpError::RefusedAddress:
        return "refused address";
    case HttpError::RefusedRedirect:
        return "refused redirect";
    case HttpError::TooManyRedirects:
        return "too many redirects";
    case HttpError::HeaderTimeout:
        return "header time-out";
    case HttpError::BodyTimeout:
        return "body time-out";
    case HttpError::DeadlineExceeded:
        return "deadline exceeded";
    case HttpError::TooLarge:
        return "too large";
    case HttpError::Incomplete:
        return "incomplete";
    case HttpError::Tls:
        return "tls";
    case HttpError::Network:
        return "network";
    case HttpError::Cancelled:
        return "cancelled";
    case HttpError::UnexpectedStatus:
        return "unexpected status";
    case HttpError::File:
        return "file";
    }
    return "unknown";
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    // The first match wins when a header occurs more than once. A header present with an empty
    // value looks the same as an absent one.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QDebug operator<<(QDebug debug, HttpError error)
{
    // Restores the stream's spacing on return, so nospace() does not leak into what the caller
    // prints next.
    QDebugStateSaver saver(debug);
    debug.nospace() << "HttpError(" << httpErrorName(error) << ')';
    return debug;
}

} // namespace mirt::platform

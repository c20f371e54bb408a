#pragma once

#include <QUrl>

namespace mirt::platform {

// Which addresses the HTTP client may reach: https anywhere, plain http only to this machine
// or where the caller allows it, and never a step down from https to http on a redirect.
class HttpAddressPolicy final {
public:
    [[nodiscard]] static bool isLoopback(const QUrl& url);
    [[nodiscard]] static bool allowsTarget(const QUrl& url, bool allowPlainHttp);
    [[nodiscard]] static bool allowsRedirect(const QUrl& from, const QUrl& to, bool allowPlainHttp);
};

} // namespace mirt::platform

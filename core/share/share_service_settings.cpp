/*
 * Reads the sharing service's address from the settings file and brings it to one checked form.
 * The file's size, JSON shape and value type are checked in turn before normalizeServiceUrl()
 * judges the address itself. A missing file, a missing or null value and a blank address all give
 * the same "not configured" error, while damaged settings get messages of their own.
 */
#include "share/share_service_settings.h"

#include "deploy/https_client.h"
#include "share/share_error.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace vesko::share {

namespace {

// A settings file is a few lines; anything bigger is not one.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024;

std::string readSettingsText(const std::filesystem::path& file)
{
    std::error_code error;
    // The error_code overload does not throw, so a missing file or a folder in its place simply
    // counts as not configured.
    if (!std::filesystem::is_regular_file(file, error)) {
        throw ShareError(ShareServiceSettings::kNotConfigured);
    }
    const auto size = std::filesystem::file_size(file, error);
    // Exactly 65536 bytes still passes; one more is refused before anything is read.
    if (error || size > kMaxSettingsBytes) {
        throw ShareError("Sharing service settings could not be read");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ShareError("Sharing service settings could not be read");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::string ShareServiceSettings::serviceUrl(const std::filesystem::path& documentsRoot)
{
    if (documentsRoot.empty()) {
        throw ShareError(kNotConfigured);
    }
    const std::string text = readSettingsText(documentsRoot / kRelativePath);
    // With exceptions switched off, malformed text yields a discarded value, which the next check
    // turns into a ShareError.
    const nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        throw ShareError("Sharing service settings are not a JSON object");
    }
    const auto found = settings.find("serviceUrl");
    if (found == settings.end() || found->is_null()) {
        throw ShareError(kNotConfigured);
    }
    if (!found->is_string()) {
        throw ShareError("Sharing service address must be a text");
    }
    return normalizeServiceUrl(found->get<std::string>());
}

std::string ShareServiceSettings::normalizeServiceUrl(const std::string& address)
{
    QString trimmed = QString::fromStdString(address).trimmed();
    if (trimmed.isEmpty()) {
        throw ShareError(kNotConfigured);
    }
    // ShareService compares addresses as plain text, so "/share//" and "/share" must end up the
    // same.
    while (trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool loopback = deploy::HttpsClient::isLoopbackHost(url.host().toStdString());
    // Credentials, a query or a fragment are refused even over https. Plain http needs a loopback
    // host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() ||
        (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback))) {
        throw ShareError("Sharing service address must be an https address");
    }
    return trimmed.toStdString();
}

} // namespace vesko::share

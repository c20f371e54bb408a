/*
 * Supplies the build's mirrors and makes HTTP clients, by default a new one for each call.
 */
#include "fonts/remote_fonts_network.h"

#include "fonts/remote_font_index_service.h"
#include "platform/network_http_client.h"

namespace mirt::fonts {

RemoteFontsNetwork RemoteFontsNetwork::standard()
{
    return {RemoteFontIndexService::mirrorsFromBuildSettings(),
            [] { return std::make_shared<platform::NetworkHttpClient>(); }};
}

std::shared_ptr<platform::HttpClient> RemoteFontsNetwork::client() const
{
    // An unset makeClient would raise if called, hence the fallback.
    return makeClient ? makeClient() : std::make_shared<platform::NetworkHttpClient>();
}

} // namespace mirt::fonts

#include "preview/preview_link_policy.h"

namespace mirt::preview {

PreviewLinkPolicy::Decision PreviewLinkPolicy::decide(const QUrl& address)
{
    if (address.isEmpty())
        return Decision::load;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("vesko"))
        return Decision::load;
    if (scheme == QLatin1String("about"))
        return address.path() == QLatin1String("blank") ? Decision::load : Decision::refuse;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        return address.isValid() ? Decision::openExternally : Decision::refuse;
    return Decision::refuse;
}

} // namespace mirt::preview

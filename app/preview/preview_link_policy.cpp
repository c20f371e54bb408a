#include "preview/preview_link_policy.h"

namespace mirt::preview {

namespace {

bool isOwnPage(const QUrl& address, const QUrl& ownPage)
{
    // A jump to a heading stays on the same page.
    return !ownPage.isEmpty() &&
           address.adjusted(QUrl::RemoveFragment) == ownPage.adjusted(QUrl::RemoveFragment);
}

} // namespace

PreviewLinkPolicy::Decision PreviewLinkPolicy::decide(const QUrl& address, bool isMainFrame,
                                                      const QUrl& ownPage)
{
    if (address.isEmpty())
        return Decision::load;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("vesko")) {
        if (isMainFrame)
            return isOwnPage(address, ownPage) ? Decision::load : Decision::refuse;
        return address.host() == QLatin1String("web-static") ? Decision::load : Decision::refuse;
    }
    if (scheme == QLatin1String("about"))
        return address.path() == QLatin1String("blank") ? Decision::load : Decision::refuse;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        return address.isValid() ? Decision::openExternally : Decision::refuse;
    return Decision::refuse;
}

} // namespace mirt::preview

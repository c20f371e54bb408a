#pragma once

#include <QString>

namespace mirt::preview {

// The sharing service's site as the user set it in "user/share_service.json" under the
// documents root (the same file the core reads the service's address from): the member
// "siteName", else the host of "serviceUrl", else kDefaultSiteName.
class ShareSiteSettings final {
public:
    static constexpr const char* kRelativePath = "user/share_service.json";
    static constexpr const char* kDefaultSiteName = "Pavrin";

    [[nodiscard]] static QString siteName(const QString& documentsRoot);
};

} // namespace mirt::preview

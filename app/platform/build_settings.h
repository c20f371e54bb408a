#pragma once

#include <QString>
#include <QStringList>

namespace mirt::platform {

// The addresses and names a build is made for, fixed at configure time (the MIRT_* CMake cache
// values) and overridable by an environment variable of the same name, also when set empty
// (tests and the screenshot tool use this). Nothing here is a secret, and no default points at
// a service: an empty analytics endpoint keeps analytics silent, an empty host list fetches
// nothing.
class BuildSettings final {
public:
    static constexpr const char* kAnalyticsEndpointVariable = "MIRT_ANALYTICS_ENDPOINT";
    static constexpr const char* kAnalyticsWebsiteIdVariable = "MIRT_ANALYTICS_WEBSITE_ID";
    static constexpr const char* kAnalyticsHostNameVariable = "MIRT_ANALYTICS_HOST_NAME";
    static constexpr const char* kUpdateBaseUrlVariable = "MIRT_UPDATE_BASE_URL";
    static constexpr const char* kThemeHostsVariable = "MIRT_THEME_HOSTS";
    static constexpr const char* kFontHostsVariable = "MIRT_FONT_HOSTS";
    static constexpr const char* kMakerSiteUrlVariable = "MIRT_MAKER_SITE_URL";
    static constexpr const char* kMakerSiteNameVariable = "MIRT_MAKER_SITE_NAME";
    static constexpr const char* kDocumentationUrlVariable = "MIRT_DOCUMENTATION_URL";
    static constexpr const char* kSupportEmailVariable = "MIRT_SUPPORT_EMAIL";
    static constexpr const char* kStoreHostVariable = "MIRT_STORE_HOST";
    static constexpr const char* kDistributionVariable = "MIRT_DISTRIBUTION";

    // The documentation page's path on the maker site when no address of its own is set.
    static constexpr const char* kDocumentationPath = "/f/vesko-docs";
    static constexpr const char* kDirectDistribution = "direct";

    // The usage collector's base address; events go to its "/api/send".
    [[nodiscard]] static QString analyticsEndpoint();
    [[nodiscard]] static QString analyticsWebsiteId();
    [[nodiscard]] static QString analyticsHostName();
    // Base address of the update manifests and packages.
    [[nodiscard]] static QString updateBaseUrl();
    // Base addresses tried in order (comma-separated in the setting), without a trailing "/".
    [[nodiscard]] static QStringList themeHosts();
    [[nodiscard]] static QStringList fontHosts();
    [[nodiscard]] static QString makerSiteUrl();
    [[nodiscard]] static QString makerSiteName();
    // Its own setting, else the maker site followed by kDocumentationPath, else empty.
    [[nodiscard]] static QString documentationUrl();
    [[nodiscard]] static QString supportEmail();
    [[nodiscard]] static QString storeHost();
    // How this copy was installed ("direct" unless the packager says otherwise).
    [[nodiscard]] static QString distribution();

    // True when the build can report usage at all.
    [[nodiscard]] static bool analyticsConfigured();
};

} // namespace mirt::platform

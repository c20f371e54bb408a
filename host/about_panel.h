#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

namespace mirt::ui_kit {
class AppAlertDialog;
}

// The application's About panel, an in-window dialog: its name, version, build number, a
// copyright line and a credits line that links to the maker's website.
class AboutPanel final {
public:
    static inline const QString kFallbackName = QStringLiteral("Mirt Note");
    static inline const QString kBuiltInCopyright =
        QStringLiteral("Copyright © the Mirt Note developers. All rights reserved.");

    struct Options {
        QString name;
        QString version;
        QString copyright;
        // None when the build number is empty: the panel shows none.
        std::optional<QString> buildNumber;
        QString creditsName;
        QUrl creditsUrl;
    };

    // The information of this program under the bundle keys the options read:
    // "CFBundleDisplayName", "CFBundleName", "CFBundleShortVersionString" and "CFBundleVersion";
    // this build sets no copyright of its own. Read afresh for each showing.
    [[nodiscard]] static QVariantMap bundleInfo();
    // Each value is used only when it is a text, else it falls back as the panel requires.
    [[nodiscard]] static Options options(const QVariantMap& info, const QString& websiteName,
                                         const QString& websiteUrl);

    // Shows the panel over the window of `context`; the link opens through `openAddress`
    // (the system browser when none), http and https only.
    static mirt::ui_kit::AppAlertDialog* show(QWidget* context,
                                              std::function<void(const QUrl&)> openAddress = {});
    // The address the credits link may open: an absolute http or https address.
    [[nodiscard]] static bool isOpenableWebsite(const QUrl& address);
};

#include "about_panel.h"

#include "platform/build_settings.h"
#include "platform/localized_text.h"
#include "platform/user_launcher.h"
#include "ui_kit/app_alert_dialog.h"

#include <QApplication>
#include <QLabel>

namespace {

std::optional<QString> textValue(const QVariantMap& info, const char* key)
{
    const QVariant value = info.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

QVariantMap AboutPanel::bundleInfo()
{
    QVariantMap info{
        {QStringLiteral("CFBundleDisplayName"), QGuiApplication::applicationDisplayName()},
        {QStringLiteral("CFBundleName"), QCoreApplication::applicationName()},
        {QStringLiteral("CFBundleShortVersionString"), QCoreApplication::applicationVersion()},
#ifdef MIRT_BUILD_NUMBER
        {QStringLiteral("CFBundleVersion"), QStringLiteral(MIRT_BUILD_NUMBER)},
#endif
    };
    return info;
}

AboutPanel::Options AboutPanel::options(const QVariantMap& info, const QString& websiteName,
                                        const QString& websiteUrl)
{
    Options options;
    if (const auto display = textValue(info, "CFBundleDisplayName"))
        options.name = *display;
    else if (const auto name = textValue(info, "CFBundleName"))
        options.name = *name;
    else
        options.name = kFallbackName;
    options.version = textValue(info, "CFBundleShortVersionString").value_or(QString());
    options.copyright = textValue(info, "NSHumanReadableCopyright").value_or(kBuiltInCopyright);
    if (const auto build = textValue(info, "CFBundleVersion"); build && !build->isEmpty())
        options.buildNumber = *build;
    const QUrl url(websiteUrl, QUrl::StrictMode);
    if (isOpenableWebsite(url)) {
        options.creditsUrl = url;
        options.creditsName = websiteName.isEmpty() ? url.host() : websiteName;
    }
    return options;
}

bool AboutPanel::isOpenableWebsite(const QUrl& address)
{
    return address.isValid() && !address.isRelative() && !address.host().isEmpty() &&
           (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"));
}

mirt::ui_kit::AppAlertDialog* AboutPanel::show(QWidget* context,
                                               std::function<void(const QUrl&)> openAddress)
{
    using mirt::platform::localized;
    const Options about = options(bundleInfo(), mirt::platform::BuildSettings::makerSiteName(),
                                  mirt::platform::BuildSettings::makerSiteUrl());
    auto* dialog = new mirt::ui_kit::AppAlertDialog;
    dialog->setObjectName(QStringLiteral("about-panel"));
    dialog->setTitle(about.name);
    QString version = localized("Version %1", "版本 %1").arg(about.version);
    if (about.buildNumber)
        version += QStringLiteral(" (%1)").arg(*about.buildNumber);
    dialog->setText(version + QLatin1Char('\n') + about.copyright);
    if (!about.creditsUrl.isEmpty()) {
        auto* credits = new QLabel;
        credits->setObjectName(QStringLiteral("about-credits"));
        credits->setTextFormat(Qt::RichText);
        credits->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        credits->setText(QStringLiteral("<small><a href=\"%1\">%2</a></small>")
                             .arg(about.creditsUrl.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                  about.creditsName.toHtmlEscaped()));
        QObject::connect(credits, &QLabel::linkActivated, credits,
                         [openAddress = std::move(openAddress)](const QString& link) {
                             const QUrl url(link, QUrl::StrictMode);
                             if (!isOpenableWebsite(url))
                                 return;
                             if (openAddress)
                                 openAddress(url);
                             else
                                 (void)mirt::platform::UserLauncher::openWithDesktop(url);
                         });
        dialog->setContent(credits);
    }
    dialog->addAction({QStringLiteral("ok"), localized("OK", "好"),
                       mirt::ui_kit::AppAlertActionStyle::filled});
    dialog->open(context);
    return dialog;
}

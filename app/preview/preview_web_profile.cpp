#include "preview/preview_web_profile.h"

#include "preview/vesko_scheme_handler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace mirt::preview {

namespace {

struct ProfileState {
    QPointer<QWebEngineProfile> profile;
    QPointer<VeskoSchemeHandler> handler;
    VeskoSchemeEnvironment environment;
};

ProfileState& state()
{
    static ProfileState s;
    return s;
}

} // namespace

QWebEngineProfile* PreviewWebProfile::instance()
{
    ProfileState& s = state();
    if (s.profile)
        return s.profile;
    // Off the record: nothing of the preview is written to disk. Owned by the application
    // object, so that it outlives every page.
    auto* profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s.handler = new VeskoSchemeHandler(s.environment, profile);
    profile->installUrlSchemeHandler(VeskoSchemeHandler::kScheme, s.handler);
    s.profile = profile;
    return profile;
}

VeskoSchemeHandler* PreviewWebProfile::schemeHandler()
{
    (void)instance();
    return state().handler;
}

void PreviewWebProfile::setSchemeEnvironment(VeskoSchemeEnvironment environment)
{
    ProfileState& s = state();
    s.environment = std::move(environment);
    if (s.handler)
        s.handler->setEnvironment(s.environment);
}

void PreviewWebProfile::registerSchemeIfNeeded()
{
    if (!QWebEngineUrlScheme::schemeByName(VeskoSchemeHandler::kScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(VeskoSchemeHandler::kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace mirt::preview

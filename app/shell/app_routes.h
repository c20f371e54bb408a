#pragma once

#include "platform/provider.h"
#include "shell/app_router.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>

namespace mirt::shell {

// What each route page shows, decided from the navigation by the page building rules.
namespace route_pages {

struct Home {};
struct NoteDetail {
    // None for a new note.
    std::optional<QString> noteId;
    // "new_note", "open_note", or the source the navigation passed.
    QString openSource;
};
struct NotePreview {
    QVariant args;
};
struct PdfExport {
    QVariant args;
};
struct WebBrowser {
    QUrl url;
};
struct PublishPreview {
    qint64 siteId = 0;
};
// A settings page by route name ("settings", "languageSettings", …).
struct Settings {
    QString routeName;
    bool isInSettingsModal = false;
};
// A plain page with one centred text.
struct Message {
    QString en;
    QString zh;
};

} // namespace route_pages

using AppRoutePage =
    std::variant<route_pages::Home, route_pages::NoteDetail, route_pages::NotePreview,
                 route_pages::PdfExport, route_pages::WebBrowser, route_pages::PublishPreview,
                 route_pages::Settings, route_pages::Message>;

// The screens that route pages show. Each feature fills in its own; a route whose screen is
// not built yet shows a plain placeholder page. The two predicates tell whether a navigation's extra
// value is of the kind the preview and PDF export pages take.
struct AppRouteScreens {
    std::function<QWidget*()> home;
    std::function<QWidget*(const route_pages::NoteDetail&)> noteDetail;
    // Hands a kept note page (the screen `noteDetail` built) the route's note and source.
    std::function<void(QWidget* page, const route_pages::NoteDetail&)> updateNoteDetail;
    std::function<bool(const QVariant&)> isNotePreviewArgs;
    std::function<QWidget*(const route_pages::NotePreview&)> notePreview;
    std::function<bool(const QVariant&)> isPdfExportArgs;
    std::function<QWidget*(const route_pages::PdfExport&)> pdfExport;
    std::function<QWidget*(const route_pages::WebBrowser&)> webBrowser;
    std::function<QWidget*(const route_pages::PublishPreview&)> publishPreview;
    std::function<QWidget*(const route_pages::Settings&)> settings;
};

// The application's route table and its page building rules.
class AppRoutes final {
public:
    // Every route, in match order, with the route it hangs below.
    [[nodiscard]] static const QList<AppRouteDefinition>& definitions();
    // "note-new" for the new-note page, else the matched path.
    [[nodiscard]] static QString pageKey(const RouteMatch& match);
    // A router over the application's table, starting at "/".
    [[nodiscard]] static std::unique_ptr<AppRouter> makeRouter();

    explicit AppRoutes(AppRouteScreens screens = {});

    [[nodiscard]] const AppRouteScreens& screens() const { return m_screens; }
    void setScreens(AppRouteScreens screens) { m_screens = std::move(screens); }

    // What the page of `match` shows.
    [[nodiscard]] AppRoutePage resolve(const RouteMatch& match) const;
    // The page's widget: the registered screen, or a placeholder while none is registered;
    // wrapped in an overlay portal scope of its own where the route has one.
    [[nodiscard]] QWidget* build(const RouteMatch& match) const;
    // Hands a page built by `build` the new navigation of its route; false when the page cannot
    // take it and has to be built again.
    [[nodiscard]] bool update(QWidget* built, const RouteMatch& match) const;
    // Whether the pages of a route have an overlay portal scope of their own.
    [[nodiscard]] static bool hasOwnOverlayPortal(const QString& routeName);

private:
    AppRouteScreens m_screens;
};

// Names the navigator that dialogs standing above every page open on (the privacy consent,
// the update dialog). Empty until the frame attaches its page stack, and while the core is not
// ready (the pages are then absent).
class NavigatorKey final {
public:
    explicit NavigatorKey(QString label);

    [[nodiscard]] const QString& label() const { return m_label; }
    [[nodiscard]] QWidget* currentWidget() const { return m_widget; }
    void attach(QWidget* navigator);

private:
    QString m_label;
    QPointer<QWidget> m_widget;
};

// The root navigator's key, labelled "appRootNavigator", for the life of the process.
[[nodiscard]] NavigatorKey& appRootNavigatorKey();

// The one router of the process.
inline const platform::Provider<AppRouter> routerProvider{
    "routerProvider", [](platform::ProviderContainer&) { return AppRoutes::makeRouter(); }};

} // namespace mirt::shell

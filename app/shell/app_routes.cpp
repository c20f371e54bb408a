/*
 * Turns a navigation into the widget that shows it. A router built over the static route table
 * yields a RouteMatch; resolve maps its name, parameters and extra value to one alternative of
 * AppRoutePage without creating a widget, and build visits that alternative to call the matching
 * screen function or make a placeholder. update resolves the new match in the same way, but hands
 * the result to a page that already exists. Table, resolve and hasOwnOverlayPortal are tied
 * together only by route name strings, so a new route has to be considered in each of them.
 */
#include "shell/app_routes.h"

#include "shell/plain_message_page.h"
#include "ui_kit/overlay_portal_scope.h"

#include <QRegularExpression>
#include <QWidget>

namespace mirt::shell {

namespace {

// Merges several lambdas into one callable by inheriting the call operator of each. std::visit
// needs a handler for every alternative, so a page type added to AppRoutePage without a lambda in
// build does not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the compiler deduce the lambda types from the braced list; without C++20 aggregate
// deduction this guide is required.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Reserved value of the noteId path parameter: a note whose real id was "new" could not be opened
// by its route.
const QString kNewNoteId = QStringLiteral("new");

route_pages::Message noPreviewData()
{
    return {QStringLiteral("No preview data"), QStringLiteral("无预览数据")};
}

// Reads an optional sign and digits as a 64-bit number: "42" and "-3" give values, "12a" and the
// empty text give none.
std::optional<qint64> parseDecimal(const QString& text)
{
    // The pattern is stricter than toLongLong, which would skip the leading space of " 42" instead
    // of refusing it.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?\d+$)"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Digits alone do not guarantee a value: 9223372036854775808 passes the pattern but is one
    // above the qint64 maximum, so ok is false.
    return ok ? std::optional(value) : std::nullopt;
}

// A page for a route whose screen has not been registered yet.
QWidget* placeholder(const QString& en, const QString& zh)
{
    return new PlainMessagePage(en, zh);
}

QString settingsTitle(const QString& routeName, bool chinese)
{
    static const QMap<QString, std::pair<QString, QString>> titles{
        {QStringLiteral("settings"), {QStringLiteral("Settings"), QStringLiteral("设置")}},
        {QStringLiteral("languageSettings"), {QStringLiteral("Language"), QStringLiteral("语言")}},
        {QStringLiteral("themeSettings"), {QStringLiteral("Appearance"), QStringLiteral("外观")}},
        {QStringLiteral("fontSettings"), {QStringLiteral("Font"), QStringLiteral("字体")}},
        {QStringLiteral("exportNotesSettings"),
         {QStringLiteral("Export notes"), QStringLiteral("导出笔记")}},
        {QStringLiteral("importNotesSettings"),
         {QStringLiteral("Import notes"), QStringLiteral("导入笔记")}},
        {QStringLiteral("deploySettings"), {QStringLiteral("Deploy"), QStringLiteral("部署")}},
    };
    // A settings route without an entry here shows its own route name in both languages, which
    // makes a forgotten title visible instead of leaving the page blank.
    const auto titlePair = titles.value(routeName, {routeName, routeName});
    return chinese ? titlePair.second : titlePair.first;
}

} // namespace

const QList<AppRouteDefinition>& AppRoutes::definitions()
{
    // Each row is path, name and parent name. Parents chain: languageSettings hangs below
    // settings, which hangs below home, and home has none.
    static const QList<AppRouteDefinition> routes{
        {QStringLiteral("/"), QStringLiteral("home"), {}},
        {QStringLiteral("/note/:noteId"), QStringLiteral("noteDetail"), QStringLiteral("home")},
        {QStringLiteral("/preview"), QStringLiteral("preview"), QStringLiteral("home")},
        {QStringLiteral("/pdf-export"), QStringLiteral("pdfExport"), QStringLiteral("home")},
        {QStringLiteral("/webBrowser"), QStringLiteral("webBrowser"), QStringLiteral("home")},
        {QStringLiteral("/publish-preview/:siteId"), QStringLiteral("publishPreview"),
         QStringLiteral("home")},
        {QStringLiteral("/settings"), QStringLiteral("settings"), QStringLiteral("home")},
        {QStringLiteral("/settings/language"), QStringLiteral("languageSettings"),
         QStringLiteral("settings")},
        {QStringLiteral("/settings/theme"), QStringLiteral("themeSettings"),
         QStringLiteral("settings")},
        {QStringLiteral("/settings/font"), QStringLiteral("fontSettings"),
         QStringLiteral("settings")},
        {QStringLiteral("/settings/export"), QStringLiteral("exportNotesSettings"),
         QStringLiteral("settings")},
        {QStringLiteral("/settings/import"), QStringLiteral("importNotesSettings"),
         QStringLiteral("settings")},
        {QStringLiteral("/settings/deploy"), QStringLiteral("deploySettings"),
         QStringLiteral("settings")},
    };
    return routes;
}

// The new-note page gets a fixed key that does not depend on how its path is written; other
// matches are keyed by their matched path.
QString AppRoutes::pageKey(const RouteMatch& match)
{
    if (match.name == QLatin1String("noteDetail") &&
        match.pathParameters.value(QStringLiteral("noteId")) == kNewNoteId)
        return QStringLiteral("note-new");
    return match.matchedPath;
}

std::unique_ptr<AppRouter> AppRoutes::makeRouter()
{
    return std::make_unique<AppRouter>(definitions(), &AppRoutes::pageKey);
}

AppRoutes::AppRoutes(AppRouteScreens screens) : m_screens(std::move(screens)) {}

// Works only from the match and the two predicates, so build and update reach the same decision
// for the same navigation. A name that no branch accepts ends at Home.
AppRoutePage AppRoutes::resolve(const RouteMatch& match) const
{
    const QString& name = match.name;
    if (name == QLatin1String("noteDetail")) {
        const QString noteId = match.pathParameters.value(QStringLiteral("noteId"));
        // A new note carries no id, and its source is fixed: an extra value passed along with the
        // navigation is ignored here.
        if (noteId == kNewNoteId)
            return route_pages::NoteDetail{std::nullopt, QStringLiteral("new_note")};
        // The type is compared exactly rather than by convertibility, so a number in extra does
        // not become a source. A missing extra gives "open_note", while an empty string is passed
        // on as it is.
        const QString source = match.extra.typeId() == QMetaType::QString
                                   ? match.extra.toString()
                                   : QStringLiteral("open_note");
        return route_pages::NoteDetail{noteId, source};
    }
    if (name == QLatin1String("preview")) {
        // An unregistered predicate counts as a refusal: the message appears even if the
        // notePreview screen itself is registered. The same holds for PDF export below.
        if (m_screens.isNotePreviewArgs && m_screens.isNotePreviewArgs(match.extra))
            return route_pages::NotePreview{match.extra};
        return noPreviewData();
    }
    if (name == QLatin1String("pdfExport")) {
        if (m_screens.isPdfExportArgs && m_screens.isPdfExportArgs(match.extra))
            return route_pages::PdfExport{match.extra};
        return noPreviewData();
    }
    if (name == QLatin1String("webBrowser")) {
        // Surrounding spaces (a pasted address) are not part of it.
        const QString address = match.queryParameters.value(QStringLiteral("url")).trimmed();
        if (address.isEmpty())
            return route_pages::Message{QStringLiteral("No URL provided"),
                                        QStringLiteral("未提供链接地址")};
        // Only web pages open in the browser page; other schemes (file, javascript, custom
        // handlers) could reach local files or run script.
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return route_pages::Message{
                QStringLiteral("Only web addresses (http or https) can be opened"),
                QStringLiteral("只能打开网页地址（http 或 https）")};
        return route_pages::WebBrowser{url};
    }
    if (name == QLatin1String("publishPreview")) {
        if (const auto siteId = parseDecimal(match.pathParameters.value(QStringLiteral("siteId"))))
            return route_pages::PublishPreview{*siteId};
        return route_pages::Message{QStringLiteral("Preview failed"), QStringLiteral("预览失败")};
    }
    // The suffix test covers the settings subpages, such as themeSettings, so a further one named
    // in this way needs no branch. It stays last because it would also catch any unrelated name
    // with that ending.
    if (name == QLatin1String("settings") || name.endsWith(QLatin1String("Settings")))
        return route_pages::Settings{name, false};
    return route_pages::Home{};
}

// Creates a new widget on every call and passes no parent to those made here, so the caller has to
// place the result.
QWidget* AppRoutes::build(const RouteMatch& match) const
{
    const AppRoutePage page = resolve(match);
    // Each lambda states QWidget* as its return type because std::visit demands one common type,
    // and the concrete page classes would differ.
    QWidget* widget = std::visit(
        Overloaded{
            [this](const route_pages::Home&) -> QWidget* {
                // Testing the function first matters, as calling an empty std::function throws
                // std::bad_function_call.
                return m_screens.home ? m_screens.home()
                                      : placeholder(QStringLiteral("Mirt Note"),
                                                    QStringLiteral("Mirt Note"));
            },
            [this](const route_pages::NoteDetail& p) -> QWidget* {
                if (m_screens.noteDetail)
                    return m_screens.noteDetail(p);
                return placeholder(p.noteId ? QStringLiteral("Note %1").arg(*p.noteId)
                                            : QStringLiteral("New note"),
                                   p.noteId ? QStringLiteral("笔记 %1").arg(*p.noteId)
                                            : QStringLiteral("新建笔记"));
            },
            [this](const route_pages::NotePreview& p) -> QWidget* {
                return m_screens.notePreview
                           ? m_screens.notePreview(p)
                           : placeholder(QStringLiteral("Preview"), QStringLiteral("预览"));
            },
            [this](const route_pages::PdfExport& p) -> QWidget* {
                return m_screens.pdfExport
                           ? m_screens.pdfExport(p)
                           : placeholder(QStringLiteral("PDF export"), QStringLiteral("导出 PDF"));
            },
            [this](const route_pages::WebBrowser& p) -> QWidget* {
                return m_screens.webBrowser
                           ? m_screens.webBrowser(p)
                           : placeholder(p.url.toDisplayString(), p.url.toDisplayString());
            },
            [this](const route_pages::PublishPreview& p) -> QWidget* {
                return m_screens.publishPreview
                           ? m_screens.publishPreview(p)
                           : placeholder(QStringLiteral("Site preview %1").arg(p.siteId),
                                         QStringLiteral("站点预览 %1").arg(p.siteId));
            },
            [this](const route_pages::Settings& p) -> QWidget* {
                return m_screens.settings ? m_screens.settings(p)
                                          : placeholder(settingsTitle(p.routeName, false),
                                                        settingsTitle(p.routeName, true));
            },
            [](const route_pages::Message& p) -> QWidget* {
                // Messages have no screen function, so features cannot replace them.
                return new PlainMessagePage(p.en, p.zh);
            },
        },
        page);
    // A registered screen may return null; an empty widget takes its place, so the overlay scope
    // and the caller always receive a page.
    if (widget == nullptr)
        widget = new QWidget;
    // Pages that stand over the home page get their own overlay layer, so that an edge drawer
    // opened inside one draws above it and goes with it.
    if (hasOwnOverlayPortal(match.name))
        return new ui_kit::OverlayPortalScope(widget);
    return widget;
}

// Only note pages can be kept. For any other page, or without the update hook, nothing is touched
// and false tells the caller to build anew.
bool AppRoutes::update(QWidget* built, const RouteMatch& match) const
{
    const AppRoutePage page = resolve(match);
    const auto* note = std::get_if<route_pages::NoteDetail>(&page);
    if (note == nullptr || !m_screens.updateNoteDetail || built == nullptr)
        return false;
    // build wraps note pages in an overlay scope, but the hook expects the inner screen, so the
    // scope is peeled off first. A bare page is passed through unchanged.
    auto* scope = qobject_cast<ui_kit::OverlayPortalScope*>(built);
    m_screens.updateNoteDetail(scope != nullptr ? scope->child() : built, *note);
    return true;
}

// Goes by the route name, not by what was resolved: a webBrowser route that ended in an error
// message is wrapped as well, while home and the settings pages are not.
bool AppRoutes::hasOwnOverlayPortal(const QString& routeName)
{
    static const QStringList names{QStringLiteral("noteDetail"), QStringLiteral("preview"),
                                   QStringLiteral("pdfExport"), QStringLiteral("webBrowser"),
                                   QStringLiteral("publishPreview")};
    return names.contains(routeName);
}

NavigatorKey::NavigatorKey(QString label) : m_label(std::move(label)) {}

void NavigatorKey::attach(QWidget* navigator)
{
    // The QPointer does not own the navigator and turns null when it is destroyed, so
    // currentWidget never returns a dangling pointer. Attaching again replaces the earlier one.
    m_widget = navigator;
}

NavigatorKey& appRootNavigatorKey()
{
    // Created on the first call; the frame that attaches and the dialogs that look it up therefore
    // share one object.
    static NavigatorKey key(QStringLiteral("appRootNavigator"));
    return key;
}

} // namespace mirt::shell

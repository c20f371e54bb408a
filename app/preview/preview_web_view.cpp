#include "preview/preview_web_view.h"

#include "preview/preview_web_page.h"
#include "preview/preview_web_profile.h"

#include <QChildEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWheelEvent>

namespace mirt::preview {

namespace {

QString styleInjectionScript(const QString& css)
{
    const QString literal = QString::fromUtf8(
        QJsonDocument(QJsonArray{css}).toJson(QJsonDocument::Compact));
    return QStringLiteral("(function (css) {\n"
                          "  var style = document.createElement('style');\n"
                          "  style.id = 'vesko-view-options';\n"
                          "  style.textContent = css;\n"
                          "  (document.head || document.documentElement).appendChild(style);\n"
                          "})(%1[0]);")
        .arg(literal);
}

} // namespace

PreviewWebView::PreviewWebView(Options options, platform::AddressOpener* opener, QWidget* parent)
    : QWebEngineView(parent), m_options(options),
      m_page(new PreviewWebPage(PreviewWebProfile::instance(), opener, this))
{
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
    QWebEngineScript script;
    script.setName(QStringLiteral("vesko-view-options"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setSourceCode(styleInjectionScript(scrollStyleSheet(options)));
    m_page->scripts().insert(script);
}

QString PreviewWebView::scrollStyleSheet(const Options& options)
{
    QString css = QStringLiteral("::-webkit-scrollbar:horizontal { height: 0; }\n"
                                 "html { overflow-x: hidden; }\n");
    if (options.disableHorizontalScroll)
        css += QStringLiteral("html, body { overflow-x: hidden !important; }\n");
    if (options.disableVerticalScroll)
        css += QStringLiteral("html, body { overflow-y: hidden !important; }\n"
                              ":root { --preview-scrollbar-thumb: transparent; }\n");
    else
        css += QStringLiteral(":root { --preview-scrollbar-thumb: rgba(0, 0, 0, 0.2); }\n");
    return css;
}

bool PreviewWebView::event(QEvent* event)
{
    // The page is drawn by a child widget made by the engine; zoom gestures reach it, not us.
    if (event->type() == QEvent::ChildPolished) {
        if (QObject* child = static_cast<QChildEvent*>(event)->child())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool PreviewWebView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel &&
        static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier))
        return true;
    if (event->type() == QEvent::NativeGesture)
        return true;
    return QWebEngineView::eventFilter(watched, event);
}

} // namespace mirt::preview

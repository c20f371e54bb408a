#include "preview/preview_page_scripts.h"

#include "preview/callback_awaiter.h"
#include "preview/preview_page_bridge.h"
#include "preview/preview_page_script_error.h"
#include "preview/preview_web_page.h"
#include "preview/web_view_pool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QWebEnginePage>

namespace mirt::preview {

namespace {

QString jsonLiteral(const QVariant& value)
{
    // Wrapped in an array: a bare value is no JSON document.
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array) + QStringLiteral("[0]");
}

bool isIdentifier(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return pattern.match(name).hasMatch();
}

} // namespace

QCoro::Task<QVariant> PreviewPageScripts::evaluate(QWebEnginePage* page, QString script)
{
    QPointer<QWebEnginePage> guard(page);
    if (!guard)
        throw PreviewPageScriptError(QStringLiteral("The page is gone"));
    // A discarded page runs nothing, and one discarded mid-call never answers.
    const WebViewPool::PageUse use = WebViewPool::instance().usePage(page);
    QVariant result = co_await CallbackAwaiter<QVariant>([guard, script](auto done) {
        guard->runJavaScript(script, [done](const QVariant& value) { done(value); });
    });
    if (!guard)
        throw PreviewPageScriptError(QStringLiteral("The page is gone"));
    co_return result;
}

QString PreviewPageScripts::asyncCallScript(quint64 callId, const QString& functionBody,
                                            const QVariantMap& arguments)
{
    QStringList names;
    QStringList values;
    for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it) {
        if (!isIdentifier(it.key()))
            throw PreviewPageScriptError(QStringLiteral("Bad argument name: ") + it.key());
        names << it.key();
        values << jsonLiteral(it.value());
    }
    return QStringLiteral(
               "(function () {\n"
               "  if (!window.veskoHost) { return false; }\n"
               "  var settle = function (error) {\n"
               "    window.veskoHost.callHandler('%1', %2, error);\n"
               "  };\n"
               "  var body = async function (%3) {\n%4\n  };\n"
               "  Promise.resolve().then(function () { return body(%5); }).then(\n"
               "    function () { settle(''); },\n"
               "    function (error) {\n"
               "      var text = error && error.message !== undefined ? String(error.message)\n"
               "                                                      : String(error);\n"
               "      settle(text || 'Error');\n"
               "    });\n"
               "  return true;\n"
               "})()")
        .arg(QLatin1String(PreviewPageBridge::kSettleHandler), QString::number(callId),
             names.join(QStringLiteral(", ")), functionBody, values.join(QStringLiteral(", ")));
}

QCoro::Task<void> PreviewPageScripts::runPreviewWebViewJsAsync(PreviewWebPage* page,
                                                               QString functionBody,
                                                               QVariantMap arguments)
{
    QPointer<PreviewWebPage> guard(page);
    if (!guard)
        throw PreviewPageScriptError(QStringLiteral("The page is gone"));
    PreviewPageBridge* bridge = guard->bridge();
    // Held until the page settles the call: a discard would leave it unsettled for good.
    const WebViewPool::PageUse use = WebViewPool::instance().usePage(page);
    // Registered before the script runs, so that a quick settlement is not missed; the
    // completion is filled in when the coroutine suspends.
    auto completion = std::make_shared<std::function<void(QString)>>();
    auto outcome = std::make_shared<std::optional<QString>>();
    const quint64 id = bridge->addPendingCall([completion, outcome](const QString& error) {
        if (*completion)
            (*completion)(error);
        else
            *outcome = error;
    });
    const QString script = asyncCallScript(id, functionBody, arguments);
    const QVariant started = co_await evaluate(guard, script);
    if (!guard)
        throw PreviewPageScriptError(QStringLiteral("The page is gone"));
    if (started.toBool() != true && !outcome->has_value()) {
        // Nothing will settle this call: the page has no bridge script (or could not run it).
        const QString error = QStringLiteral("The page has no host bridge");
        bridge->call(QLatin1String(PreviewPageBridge::kSettleHandler),
                     QStringLiteral("[%1, \"%2\"]").arg(id).arg(error));
    }
    QString error;
    if (outcome->has_value()) {
        error = **outcome;
    } else {
        error = co_await CallbackAwaiter<QString>(
            [completion](auto done) { *completion = std::move(done); });
    }
    if (!error.isEmpty())
        throw PreviewPageScriptError(error);
}

QCoro::Task<void> PreviewPageScripts::applyPreviewHtml(PreviewWebPage* page, QString html, QString token)
{
    co_await runPreviewWebViewJsAsync(page, QStringLiteral("await window.applyPreviewHtml(html, token);"),
                                      {{QStringLiteral("html"), html}, {QStringLiteral("token"), token}});
}

QCoro::Task<bool> PreviewPageScripts::applyPreviewPatch(PreviewWebPage* page, QVariantMap patch)
{
    // A refused patch settles with this text, told apart from the page's own failures.
    static const QString kRefused = QStringLiteral("vesko: the patch does not fit the page");
    try {
        co_await runPreviewWebViewJsAsync(
            page,
            QStringLiteral("if (!window.applyPreviewPatch || !window.applyPreviewPatch(patch)) {"
                           " throw new Error('%1'); }"
                           " await new Promise(function (resolve) { requestAnimationFrame(resolve); });")
                .arg(kRefused),
            {{QStringLiteral("patch"), patch}});
    } catch (const PreviewPageScriptError& error) {
        if (QString::fromStdString(error.what()) == kRefused)
            co_return false;
        throw;
    }
    co_return true;
}

} // namespace mirt::preview

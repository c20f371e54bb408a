#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QWebEnginePage;

namespace mirt::preview {

class PreviewWebPage;

// Host-to-page calls. Qt's page scripts answer synchronously only, so an asynchronous page
// function is wrapped in a promise whose outcome comes back through the page bridge.
class PreviewPageScripts final {
public:
    // The script's result; raises PreviewPageScriptError when the page is gone.
    [[nodiscard]] static QCoro::Task<QVariant> evaluate(QWebEnginePage* page, QString script);

    // Runs an asynchronous function body whose named arguments are the entries of `arguments`
    // (JSON values); completes when its promise settles. Raises PreviewPageScriptError with the
    // page's error text when it rejects, when the page has no bridge, or when the page goes away
    // or reloads first.
    [[nodiscard]] static QCoro::Task<void>
    runPreviewWebViewJsAsync(PreviewWebPage* page, QString functionBody,
                             QVariantMap arguments = {});

    // The live page's whole fragment, kept under the live updater's `token`; completes once the
    // page has drawn a frame with it.
    [[nodiscard]] static QCoro::Task<void> applyPreviewHtml(PreviewWebPage* page, QString html, QString token);
    // A patch of the live page's blocks (PreviewPatch::toArgument), completing like the whole
    // fragment; false when the page shows other content than the patch was made against.
    [[nodiscard]] static QCoro::Task<bool> applyPreviewPatch(PreviewWebPage* page, QVariantMap patch);

    // The wrapped script for a pending call (public for tests).
    [[nodiscard]] static QString asyncCallScript(quint64 callId, const QString& functionBody,
                                                 const QVariantMap& arguments);
};

} // namespace mirt::preview

/*
 * Routes each request by its host to a lookup for pages, pictures or fonts and turns the result
 * into a reply. requestStarted() launches a coroutine that awaits handleVeskoCustomScheme(); a
 * lookup that finds nothing gives an empty optional, and the job then fails as not found. Only the
 * picture lookup waits for the core, so the job may be gone by the time its answer arrives. The
 * documents root, the core and the window width come from the environment at the time of use, so
 * setEnvironment() affects later requests without a new handler.
 */
#include "preview/vesko_scheme_handler.h"

#include "core_bridge/core_lib.h"
#include "preview/preview_font_services.h"
#include "preview/preview_page_assets.h"
#include "preview/preview_page_store.h"
#include "preview/vesko_scheme_rules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <QWindow>
#include <exception>

Q_LOGGING_CATEGORY(lcVeskoScheme, "mirt.preview.scheme")

namespace mirt::preview {

namespace {

const QString kUploadsFolder = QStringLiteral("uploads");

// Gives none for a folder or an unreadable file. An empty file is still an answer, with zero
// bytes.
std::optional<QByteArray> readFileBytes(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// True when `file` lies inside the "uploads" folder of the documents root, links resolved.
bool isInsideUploads(const QString& documentsRoot, const QString& file)
{
    const QString uploads =
        QFileInfo(QDir(documentsRoot).filePath(kUploadsFolder)).canonicalFilePath();
    const QString real = QFileInfo(file).canonicalFilePath();
    // The added slash keeps a sibling such as "uploads-old" from matching. Both emptiness checks
    // matter: canonicalFilePath() is empty for a path that doesn't exist, and an empty uploads
    // path would leave "/" as the prefix, which matches every absolute path.
    return !uploads.isEmpty() && !real.isEmpty() && real.startsWith(uploads + QLatin1Char('/'));
}

QByteArray replyContentType(const VeskoSchemeResponse& response)
{
    QByteArray type = response.contentType.toUtf8();
    // Text is always UTF-8; binary types carry no character set.
    if (type.startsWith("text/") || type == "application/javascript" ||
        type == "image/svg+xml" || type == "application/json")
        type += ";charset=" + response.contentEncoding.toUtf8();
    return type;
}

} // namespace

VeskoSchemeHandler::VeskoSchemeHandler(VeskoSchemeEnvironment environment, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_environment(std::move(environment))
{}

void VeskoSchemeHandler::setEnvironment(VeskoSchemeEnvironment environment)
{
    m_environment = std::move(environment);
}

void VeskoSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // The job goes away when the page cancels the request; the answer then has nowhere to go.
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QPointer<VeskoSchemeHandler> self(this);
    const QUrl url = job->requestUrl();
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would live in the lambda object, which is gone once
    // requestStarted() returns.
    auto answer = [](QPointer<QWebEngineUrlRequestJob> target, QPointer<VeskoSchemeHandler> handler,
                     QUrl address) -> QCoro::Task<void> {
        std::optional<VeskoSchemeResponse> response;
        if (handler)
            response = co_await handler->handleVeskoCustomScheme(address);
        // The page may have cancelled the request during the await, so the job is tested again
        // before it is touched.
        if (!target)
            co_return;
        if (!response) {
            target->fail(QWebEngineUrlRequestJob::UrlNotFound);
            co_return;
        }
        // The job reads the buffer after reply() has returned. As a child of the job, the buffer
        // lives exactly as long as it is needed.
        auto* buffer = new QBuffer(target);
        buffer->setData(response->bytes);
        buffer->open(QIODevice::ReadOnly);
        target->reply(replyContentType(*response), buffer);
    };
    (void)answer(guard, self, url);
}

QCoro::Task<std::optional<VeskoSchemeResponse>> VeskoSchemeHandler::handleVeskoCustomScheme(QUrl url)
{
    try {
        if (url.scheme() != QLatin1String(kScheme))
            co_return std::nullopt;
        const QString host = url.host();
        if (host == QLatin1String("web-static"))
            co_return handleWebStatic(url);
        // Awaited inside the try, so that an exception from the core is logged below and becomes
        // "not found". The task started by requestStarted() is dropped, and nobody else would see
        // it.
        if (host == QLatin1String("assets"))
            co_return co_await handleAssets(url);
        if (host == QLatin1String("user-fonts"))
            co_return handleFont(url, true);
        if (host == QLatin1String("web-font-faces"))
            co_return handleFont(url, false);
    } catch (const std::exception& error) {
        qCWarning(lcVeskoScheme) << "vesko request failed:" << url.toString() << error.what();
    } catch (...) {
        qCWarning(lcVeskoScheme) << "vesko request failed:" << url.toString();
    }
    co_return std::nullopt;
}

std::optional<VeskoSchemeResponse> VeskoSchemeHandler::handleWebStatic(const QUrl& url) const
{
    // Built pages are looked up first, so one stored under the path of a bundled asset wins over
    // it.
    if (const std::optional<QByteArray> page =
            PreviewPageStore::instance().find(url.path(QUrl::FullyDecoded)))
        return VeskoSchemeResponse{*page, QStringLiteral("text/html")};
    const QString assetPath = VeskoSchemeRules::webStaticAssetPath(url);
    if (assetPath.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = PreviewPageAssets::read(assetPath);
    if (!bytes) {
        qCDebug(lcVeskoScheme) << "no page asset" << assetPath;
        return std::nullopt;
    }
    return VeskoSchemeResponse{*bytes, VeskoSchemeRules::webStaticContentType(assetPath)};
}

QCoro::Task<std::optional<VeskoSchemeResponse>> VeskoSchemeHandler::handleAssets(QUrl url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    // Works on the decoded path, so "%2E%2E" is seen as "..". Whole segments are compared:
    // "a/../b.png" is refused, while "a..b.png" passes this test.
    if (!VeskoSchemeRules::isSupportedVeskoAssetPath(path) ||
        path.split(QLatin1Char('/')).contains(QStringLiteral("..")) ||
        path.contains(QLatin1Char('\\')))
        co_return std::nullopt;
    const QString root = documentsRoot();
    if (root.isEmpty())
        co_return std::nullopt;
    // The path as the page asked for it, still encoded: the core decodes it itself.
    const QString reference =
        QStringLiteral("vesko://assets") + url.path(QUrl::FullyEncoded) +
        (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString());
    // Stays unset when the rules skip the thumbnail for this reference. Otherwise a width given in
    // the URL goes before the one chosen from the window.
    std::optional<uint32_t> width;
    if (!VeskoSchemeRules::shouldSkipVeskoImageThumbnail(reference)) {
        const std::optional<int> asked = VeskoSchemeRules::extractWidthFromUrl(url);
        width = static_cast<uint32_t>(asked ? *asked : selectWidthByScreenSize());
    }
    core_bridge::CoreLibApi& core =
        m_environment.core ? m_environment.core() : core_bridge::coreApi();
    const QString file = co_await core.resolveImagePath(root, reference, width);
    // The checks on the request can't tell where a link leads, so the file the core answers with
    // is tested as well. A file that doesn't exist also fails here.
    if (!isInsideUploads(root, file)) {
        qCDebug(lcVeskoScheme) << "图片文件不存在: " << path;
        co_return std::nullopt;
    }
    const std::optional<QByteArray> bytes = readFileBytes(file);
    if (!bytes) {
        qCDebug(lcVeskoScheme) << "图片文件不存在: " << path;
        co_return std::nullopt;
    }
    // The type follows the file the core chose, whose name may differ from the one requested.
    co_return VeskoSchemeResponse{*bytes, VeskoSchemeRules::imageContentType(file)};
}

std::optional<VeskoSchemeResponse> VeskoSchemeHandler::handleFont(const QUrl& url,
                                                                  bool userFonts) const
{
    const QString root = documentsRoot();
    if (root.isEmpty())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    PreviewFontServices& fonts = PreviewFontServices::instance();
    // The two font hosts differ only in the resolver; reading the file and choosing its type are
    // shared.
    const std::optional<QString> file = userFonts ? fonts.resolveUserFontFile(root, path)
                                                  : fonts.resolveWebFontFaceFile(root, path);
    if (!file)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readFileBytes(*file);
    if (!bytes)
        return std::nullopt;
    return VeskoSchemeResponse{*bytes, VeskoSchemeRules::fontMimeType(*file)};
}

int VeskoSchemeHandler::selectWidthByScreenSize() const
{
    std::optional<double> width;
    // A supplied callback has the final say: when it gives no width, the windows aren't asked and
    // the fallback applies.
    if (m_environment.logicalWindowWidth) {
        width = m_environment.logicalWindowWidth();
    } else {
        const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows) {
            // Hidden windows are passed over, and the first visible one in Qt's list decides.
            if (window->isVisible()) {
                width = window->width();
                break;
            }
        }
    }
    if (!width || *width <= 0)
        return VeskoSchemeRules::kFallbackImageWidth;
    return VeskoSchemeRules::selectWidthByLogicalScreenWidth(*width);
}

QString VeskoSchemeHandler::documentsRoot() const
{
    // Without a callback the root is empty, which makes picture and font requests end as not found
    // while pages and bundled assets are still served.
    return m_environment.documentsRoot ? m_environment.documentsRoot() : QString();
}

} // namespace mirt::preview

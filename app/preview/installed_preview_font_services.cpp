#include "preview/installed_preview_font_services.h"

#include "fonts/font_notifier.h"
#include "fonts/preview_font_css.h"
#include "fonts/preview_font_resolver.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEnginePage>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <algorithm>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcInstalledPreviewFonts, "mirt.preview.fonts.installed")

namespace mirt::preview {

namespace {

// Without a documents root there is no manifest to read: the platform's font.
std::optional<QString> usableFontId(const QString& root, const std::optional<QString>& fontId)
{
    return root.isEmpty() ? std::nullopt : fontId;
}

// The scheme hands over a decoded path; the fonts' guard decodes once more, so the name is
// encoded again to reach it unchanged.
std::optional<QString> existingFontFile(
    const std::function<std::optional<QString>(const QString&)>& resolve, const QString& path)
{
    std::optional<QString> file;
    try {
        file = resolve(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    if (!file || !QFileInfo(*file).isFile())
        return std::nullopt;
    return file;
}

} // namespace

InstalledPreviewFontServices::InstalledPreviewFontServices(fonts::FontNotifier& font,
                                                           std::function<QString()> documentsRoot,
                                                           QObject* parent)
    : QObject(parent), m_font(font), m_documentsRoot(std::move(documentsRoot))
{
    connect(&m_font, &platform::NotifierBase::changed, this,
            &InstalledPreviewFontServices::applyToLivePages);
    PreviewFontServices::setInstance(this);
}

InstalledPreviewFontServices::~InstalledPreviewFontServices()
{
    if (&PreviewFontServices::instance() == this)
        PreviewFontServices::setInstance(nullptr);
}

QCoro::Task<QString>
InstalledPreviewFontServices::buildPreviewFontHeadPiece(std::optional<QString> fontId)
{
    const QString root = m_documentsRoot ? m_documentsRoot() : QString();
    const std::optional<QString> id = usableFontId(root, fontId);
    QString head;
    try {
        head = co_await QtConcurrent::run(
            [root, id] { return fonts::PreviewFontResolver::buildHeadPiece(root, id); });
    } catch (const std::exception& error) {
        qCWarning(lcInstalledPreviewFonts) << "building the preview font failed:" << error.what();
    }
    if (head.isEmpty())
        head = co_await PreviewFontServices::buildPreviewFontHeadPiece(std::nullopt);
    co_return head;
}

QCoro::Task<void> InstalledPreviewFontServices::applyPreviewFontCssToWebView(
    QWebEnginePage* page, std::optional<QString> fontId)
{
    if (page == nullptr) {
        qCWarning(lcInstalledPreviewFonts) << "no page to apply the preview font to";
        co_return;
    }
    QPointer<QWebEnginePage> target(page);
    m_pages.removeAll(nullptr);
    if (!m_pages.contains(target))
        m_pages.append(target);
    const quint64 request = ++m_nextRequest;
    m_latestRequest.insert(page, request);
    QPointer<InstalledPreviewFontServices> self(this);

    const QString root = m_documentsRoot ? m_documentsRoot() : QString();
    const std::optional<QString> id = usableFontId(root, fontId);
    QString sheet;
    try {
        sheet = co_await QtConcurrent::run(
            [root, id] { return fonts::PreviewFontResolver::resolvePayload(root, id).styleSheet; });
    } catch (const std::exception& error) {
        qCWarning(lcInstalledPreviewFonts) << "building the preview font failed:" << error.what();
        co_return;
    }
    if (!self || !target || self->m_latestRequest.value(target.data()) != request)
        co_return;
    // A discarded page is built again, with the font of the day, when it comes back.
    if (target->lifecycleState() == QWebEnginePage::LifecycleState::Discarded)
        co_return;
    target->runJavaScript(fonts::PreviewFontCss::applyScript(sheet));
}

std::optional<QString> InstalledPreviewFontServices::resolveUserFontFile(const QString& documentsRoot,
                                                                         const QString& path)
{
    return existingFontFile(
        [&documentsRoot](const QString& encoded) {
            return fonts::PreviewFontResolver::resolveUserFontFile(documentsRoot, encoded);
        },
        path);
}

std::optional<QString>
InstalledPreviewFontServices::resolveWebFontFaceFile(const QString& documentsRoot,
                                                     const QString& path)
{
    return existingFontFile(
        [&documentsRoot](const QString& encoded) {
            return fonts::PreviewFontResolver::resolveWebFontFaceFile(documentsRoot, encoded);
        },
        path);
}

std::optional<QString> InstalledPreviewFontServices::currentFontId()
{
    return m_font.state();
}

void InstalledPreviewFontServices::applyToLivePages()
{
    m_pages.removeAll(nullptr);
    for (auto it = m_latestRequest.begin(); it != m_latestRequest.end();) {
        const bool live = std::any_of(m_pages.cbegin(), m_pages.cend(),
                                      [&it](const QPointer<QWebEnginePage>& page) {
                                          return page.data() == it.key();
                                      });
        it = live ? std::next(it) : m_latestRequest.erase(it);
    }
    const QList<QPointer<QWebEnginePage>> pages = m_pages;
    for (const QPointer<QWebEnginePage>& page : pages) {
        if (page)
            (void)applyPreviewFontCssToWebView(page, m_font.state());
    }
}

} // namespace mirt::preview

/*
 * Works out which font families and files a preview page uses for a font id, and checks the file
 * requests that follow. The id is looked up in the manifest, its family stack gives a primary
 * family, and that family gives the variant files; when these are collections, single faces are
 * cut out and stored in the web-faces folder before the style sheet is built. The request methods
 * later map a URL path back to a file in that folder or in the user fonts folder. Apart from the
 * files on disk, nothing is kept between calls.
 */
#include "fonts/preview_font_resolver.h"

#include "fonts/font_manifest_service.h"
#include "fonts/font_paths.h"
#include "fonts/manifest_font_family_pick.h"
#include "fonts/manifest_font_files_resolve.h"
#include "fonts/open_type_collection_face_extract.h"
#include "fonts/preview_font_css.h"
#include "fonts/remote_font_display_name.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cctype>
#include <stdexcept>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcPreviewFont, "mirt.fonts.preview")

namespace {

// Strict percent-decoding of a URI component (UTF-8); a malformed escape raises.
QString decodeUriComponent(const QString& text)
{
    // Escapes are decoded to bytes first and to text only at the end, since one character may span
    // several escapes: "%E5%AD%97" becomes three bytes and then the single character 字. A "+"
    // stays a plus.
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded.append(bytes[i]);
            continue;
        }
        // Both digits are checked by hand because toInt() also accepts a sign or a space, so "%+4"
        // would otherwise pass as 4. For a text of just "%4", i + 2 equals the size and the escape
        // is refused.
        const bool wellFormed = i + 2 < bytes.size() && std::isxdigit(uchar(bytes[i + 1])) &&
                                std::isxdigit(uchar(bytes[i + 2]));
        bool ok = false;
        const int value = wellFormed ? bytes.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok) {
            throw std::invalid_argument("malformed percent escape");
        }
        decoded.append(char(value));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. decode() converts only when its result becomes a QString, so hasError() has to be
    // asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = utf8.decode(decoded);
    if (utf8.hasError()) {
        throw std::invalid_argument("malformed UTF-8 in percent escape");
    }
    return result;
}

// Maps each collection slot to its cut-out face, writing faces not cached yet.
std::optional<QMap<QString, QString>> prepareCollectionFaces(const QString& documentsRoot,
                                                             const QString& family,
                                                             const FontVariantFiles& files,
                                                             const QString& fontId)
{
    const QList<std::pair<QString, std::optional<QString>>> slotFiles{
        {QStringLiteral("regular"), files.regular},
        {QStringLiteral("bold"), files.bold},
        {QStringLiteral("italic"), files.italic},
        {QStringLiteral("bold_italic"), files.boldItalic},
    };
    // The key is the collection's file name, not the slot. When several slots name one collection,
    // insert() replaces the entry, so the last of them in slotFiles gives the face name.
    QMap<QString, QString> faces;
    const QString folder = FontPaths::webFontFacesDir(documentsRoot);
    for (const auto& [slot, name] : slotFiles) {
        const QString file = name.value_or(QString()).trimmed();
        if (file.isEmpty() || !OpenTypeCollectionFaceExtract::isCollectionFileName(file)) {
            continue;
        }
        const QString faceName = PreviewFontResolver::webFaceFileName(fontId, family, slot);
        const QString target = folder + QLatin1Char('/') + faceName;
        // Existence is the only test for a cached face; the collection is not opened, so a changed
        // collection has no effect while the old face is there.
        if (QFileInfo::exists(target)) {
            faces.insert(file, faceName);
            continue;
        }
        QFile collection(FontPaths::userFontsDir(documentsRoot) + QLatin1Char('/') + file);
        // A collection missing from disk only leaves its slot out, while one that exists but
        // cannot be opened raises and ends the whole call.
        if (!collection.exists()) {
            continue;
        }
        if (!collection.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(collection.errorString().toStdString());
        }
        const std::optional<QByteArray> face =
            OpenTypeCollectionFaceExtract::extractFaceByEnglishFamily(collection.readAll(), family);
        if (!face) {
            qCWarning(lcPreviewFont).noquote()
                << "预览字体：无法从 collection 抽出 face fontId=" + fontId + " family=" + family +
                       " file=" + file;
            continue;
        }
        QDir().mkpath(folder);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(*face) != face->size() || !out.flush()) {
            throw std::runtime_error(out.errorString().toStdString());
        }
        faces.insert(file, faceName);
    }
    if (faces.isEmpty()) {
        return std::nullopt;
    }
    return faces;
}

} // namespace

QString PreviewFontResolver::webFaceFileName(const QString& fontId, const QString& family,
                                             const QString& slot)
{
    // Each run becomes one underscore: id "abc", family "My Font (UI)" and slot "bold" give
    // "abc__My_Font_UI___bold.otf". The id and slot go in unchanged, so they must already suit a
    // file name.
    static const QRegularExpression kUnsafeRun(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString safeFamily = family;
    safeFamily.replace(kUnsafeRun, QStringLiteral("_"));
    return fontId + QStringLiteral("__") + safeFamily + QStringLiteral("__") + slot +
           QStringLiteral(".otf");
}

PreviewFontCssPayload PreviewFontResolver::resolvePayload(const QString& documentsRoot,
                                                          const std::optional<QString>& fontId)
{
    const QString id = fontId.value_or(QString()).trimmed();
    PreviewFontCssPayload payload;
    if (id.isEmpty()) {
        payload.styleSheet = PreviewFontCss::buildStyleSheet(std::nullopt, std::nullopt, std::nullopt);
        return payload;
    }
    const FontManifest manifest = FontManifestService().read(documentsRoot);
    // The entry points into manifest, which therefore has to outlive it. An id the manifest lacks
    // is no error: it serves as the family name itself, with no files.
    const InstalledFontEntry* entry = manifest.installed.find(id);
    QStringList families{id};
    if (entry != nullptr) {
        const QString tag = RemoteFontDisplayName::localeBcp47From(QLocale::system());
        const QStringList stack = ManifestFontFamilyPick::cssFamilyStack(entry->families, tag);
        // An empty stack leaves the id as the sole family, so first() below has an element to
        // return.
        if (!stack.isEmpty()) {
            families = stack;
        }
        const QString& primary = families.first();
        payload.files = ManifestFontFilesResolve::resolveForWebPreview(primary, *entry);
        if (ManifestFontFilesResolve::isCollectionFiles(*payload.files)) {
            payload.webFaceFiles = prepareCollectionFaces(documentsRoot, primary, *payload.files, id);
        }
    }
    payload.styleSheet = PreviewFontCss::buildStyleSheet(families, payload.webFaceFiles, payload.files);
    return payload;
}

QString PreviewFontResolver::buildHeadPiece(const QString& documentsRoot,
                                            const std::optional<QString>& fontId)
{
    // Brings the effects of resolvePayload with it: faces may be written to disk, and its
    // exceptions pass through.
    const PreviewFontCssPayload payload = resolvePayload(documentsRoot, fontId);
    return PreviewFontCss::buildHeadHtml(payload.styleSheet, payload.webFaceFiles, payload.files);
}

std::optional<QString> PreviewFontResolver::resolveInFolder(const QString& folder,
                                                            const QString& requestPath)
{
    const QString encoded =
        requestPath.startsWith(QLatin1Char('/')) ? requestPath.mid(1) : requestPath;
    // Decoding comes before the checks so that an escaped separator is seen: "%2E%2E%2Fa" becomes
    // "../a" and is refused. It happens once, so "%252F" stays the plain text "%2F".
    const QString name = decodeUriComponent(encoded);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String(".."))) {
        return std::nullopt;
    }
    const QString base = QDir(folder).absolutePath();
    const QString file = QFileInfo(base + QLatin1Char('/') + name).absoluteFilePath();
    // The slash after base matters: without it "/data/fonts2/a" would count as lying inside
    // "/data/fonts".
    if (file != base && !file.startsWith(base + QLatin1Char('/'))) {
        return std::nullopt;
    }
    // A link inside the folder must not lead out of it.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    // canonicalFilePath() follows links but is empty for a path that does not exist. Such a path
    // skips this test and is still returned, so the caller has to cope with a missing file.
    const QString realFile = QFileInfo(file).canonicalFilePath();
    if (!realFile.isEmpty() && !realBase.isEmpty() && realFile != realBase &&
        !realFile.startsWith(realBase + QLatin1Char('/'))) {
        return std::nullopt;
    }
    return file;
}

std::optional<QString> PreviewFontResolver::resolveUserFontFile(const QString& documentsRoot,
                                                                const QString& requestPath)
{
    return resolveInFolder(FontPaths::userFontsDir(documentsRoot), requestPath);
}

std::optional<QString> PreviewFontResolver::resolveWebFontFaceFile(const QString& documentsRoot,
                                                                   const QString& requestPath)
{
    // The same folder prepareCollectionFaces writes to, so the names it hands to the style sheet
    // can be found here.
    return resolveInFolder(FontPaths::webFontFacesDir(documentsRoot), requestPath);
}

} // namespace mirt::fonts

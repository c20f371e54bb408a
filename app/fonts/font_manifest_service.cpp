/*
 * Loads, stores and changes the manifest file. update() holds one lock across read, the caller's
 * change and write, while read() and write() take no lock themselves. Reading turns failures into
 * a logged empty manifest, whereas writing logs and raises them again.
 */
#include "fonts/font_manifest_service.h"

#include "fonts/font_format_error.h"
#include "fonts/font_paths.h"
#include "platform/atomic_file.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <mutex>
#include <stdexcept>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontManifest, "mirt.fonts.manifest")

namespace {

// Shared by every service object, so short-lived instances still exclude each other. The mutex is
// not recursive: a change passed to update() must not call update() again.
std::mutex& manifestMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

FontManifest FontManifestService::read(const QString& documentsRoot) const
{
    QFile file(FontPaths::manifestFile(documentsRoot));
    if (!file.exists()) {
        return {};
    }
    try {
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        const QByteArray text = file.readAll();
        // A blank file counts as no manifest and is not logged; the parser would raise on it.
        if (text.trimmed().isEmpty()) {
            return {};
        }
        const FontJson root = FontJson::parse(text.constData(), text.constData() + text.size());
        if (!root.is_object()) {
            throw FontFormatError("manifest.json 根对象不是 JSON object");
        }
        return FontManifest::fromJson(root);
    } catch (const std::exception& error) {
        qCWarning(lcFontManifest) << "Reading the font manifest failed:" << error.what();
        return {};
    }
}

void FontManifestService::write(const QString& documentsRoot, const FontManifest& manifest) const
{
    try {
        const QString folder = FontPaths::userFontsDir(documentsRoot);
        // mkpath also succeeds when the folder already exists, so false means a real failure.
        if (!QDir().mkpath(folder)) {
            throw std::runtime_error("cannot create " + folder.toStdString());
        }
        const QString failure =
            platform::writeFileAtomically(FontPaths::manifestFile(documentsRoot), manifest.encode());
        // The write reports failure as text, with an empty string for success, and it is turned
        // into an exception here.
        if (!failure.isEmpty()) {
            throw std::runtime_error(failure.toStdString());
        }
    } catch (const std::exception& error) {
        qCWarning(lcFontManifest) << "Writing the font manifest failed:" << error.what();
        // A bare throw keeps the original exception and its type for the caller.
        throw;
    }
}

FontManifest FontManifestService::update(const QString& documentsRoot, const Change& change) const
{
    const std::lock_guard lock(manifestMutex());
    FontManifest current = read(documentsRoot);
    std::optional<FontManifest> changed = change(current);
    // None means nothing to change: the file is left untouched and the manifest just read is the
    // answer.
    if (!changed) {
        return current;
    }
    write(documentsRoot, *changed);
    return *changed;
}

// Takes the manifest by value and returns the altered copy, so it touches no file and can form the
// result of a change given to update().
FontManifest FontManifestService::upsertInstalled(const InstalledFontEntry& entry,
                                                  const QString& fontId, FontManifest manifest)
{
    manifest.installed.insertOrAssign(fontId, entry);
    return manifest;
}

FontManifest FontManifestService::removeInstalled(const QString& fontId, FontManifest manifest)
{
    manifest.installed.remove(fontId);
    return manifest;
}

} // namespace mirt::fonts

/*
 * Reduces clipboard data to its text and two flags, one for pictures and one for local files. Null
 * data gives no fingerprint, while data without usable content gives an empty one that is not
 * pasteable.
 */
#include "editor_tools/touch/clipboard_fingerprint.h"

#include <QMimeData>
#include <QUrl>

namespace mirt::editor_tools {

std::optional<ClipboardFingerprint> ClipboardFingerprint::fromMimeData(const QMimeData* data)
{
    if (data == nullptr)
        return std::nullopt;
    ClipboardFingerprint print;
    if (data->hasText())
        print.text = data->text();
    // Encoded pictures count by their format name alone, without being decoded.
    static const char* const kPictureTypes[] = {"image/png", "image/jpeg", "image/webp", "image/gif"};
    for (const char* type : kPictureTypes)
        print.hasImage = print.hasImage || data->hasFormat(QString::fromLatin1(type));
    print.hasImage = print.hasImage || data->hasImage();
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            print.hasFileUri = print.hasFileUri || url.isLocalFile();
    }
    return print;
}

} // namespace mirt::editor_tools

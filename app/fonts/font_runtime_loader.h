#pragma once

#include "fonts/font_installer.h"
#include "fonts/font_variant_files.h"

#include <QFuture>
#include <QString>
#include <QStringList>

namespace mirt::fonts {

// Registers installed fonts with the text engine under their font id, so `QFont(fontId)`
// draws them. The engine files a font under the families inside it, so the id is made a
// substitution for those families. Registrations are process-wide and never undone. Call
// from the GUI thread; file reading runs on the thread pool.
class FontRuntimeLoader final {
public:
    // Completes once `fontId` is registered; fails with `FontLoadError` (or another error)
    // when it could not be. Concurrent calls for one id share a single registration.
    [[nodiscard]] static QFuture<void> ensureLoaded(const QString& documentsRoot,
                                                    const FontVariantFiles& declared,
                                                    const QString& fontId);
    [[nodiscard]] static bool isLoaded(const QString& fontId);

    // The ordered, repeat-free list of file names to register for `fontId`, from the declared
    // faces and the names found in the user fonts folder.
    [[nodiscard]] static QStringList filesToRegister(const FontVariantFiles& declared,
                                                     const QStringList& folderNames,
                                                     const QString& fontId);
    // The direct font files (ttf, otf, ttc, otc) of `folder`, links not followed; empty when
    // the folder is missing or cannot be read.
    [[nodiscard]] static QStringList listFontFiles(const QString& folder);

    // A registrar for `FontInstaller`, which runs on a worker: it hands the registration to
    // the GUI thread and blocks until it is done, raising what it raised.
    [[nodiscard]] static FontInstaller::RuntimeRegistrar blockingRegistrar();
};

} // namespace mirt::fonts

#pragma once

#include "fonts/font_install_limits.h"
#include "fonts/font_install_result.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_timestamp.h"
#include "fonts/remote_font_index_item.h"
#include "platform/http_client.h"

#include <QString>
#include <functional>
#include <memory>

namespace mirt::fonts {

// Installs one catalogue font: downloads its archive from the first address that delivers
// it, checks size and SHA-256 before anything is unpacked, unpacks the font files aside within
// the bounds on files and bytes, moves those that belong to this font flat into the shared user
// fonts folder (never a file another installed font owns), picks the faces and records the font
// in the manifest. A refused or failed package leaves the folder and the manifest as they were.
// Blocking and wholly on the caller's thread; never raises. Two installs of one font id must
// not overlap (they share the temporary archive and its unpacking folder).
class FontInstaller final {
public:
    // Registers the installed faces with the text engine under the font id; raises on failure.
    using RuntimeRegistrar = std::function<void(const QString& documentsRoot,
                                                const FontVariantFiles& files,
                                                const QString& fontId)>;
    using Now = std::function<FontTimestamp()>;

    explicit FontInstaller(std::shared_ptr<platform::HttpClient> client,
                           FontInstallLimits limits = {}, Now now = {});

    // Used when an install asks for run-time registration; without one, none is made.
    void setRuntimeRegistrar(RuntimeRegistrar registrar) { m_registrar = std::move(registrar); }

    [[nodiscard]] FontInstallResult installRemoteFont(const QString& documentsRoot,
                                                      const RemoteFontIndexItem& item,
                                                      bool isProtected,
                                                      platform::HttpProgress onProgress = {},
                                                      bool registerRuntime = true);

    // The temporary archive of a font id; none for an id that would place it elsewhere.
    [[nodiscard]] static std::optional<QString> tempArchivePath(const QString& documentsRoot,
                                                                const QString& fontId);

private:
    // The address that delivered a complete archive, or none.
    [[nodiscard]] std::optional<QString> downloadArchive(const RemoteFontIndexItem& item,
                                                         const QString& archivePath,
                                                         const platform::HttpProgress& progress);

    std::shared_ptr<platform::HttpClient> m_client;
    FontManifestService m_manifestService;
    FontInstallLimits m_limits;
    Now m_now;
    RuntimeRegistrar m_registrar;
};

} // namespace mirt::fonts

#pragma once

#include "fonts/font_installer.h"
#include "fonts/font_manifest_service.h"
#include "fonts/remote_font_index.h"
#include "fonts/remote_font_index_service.h"
#include "fonts/remote_fonts_network.h"
#include "fonts/user_fonts_scanner.h"

#include <QString>

namespace mirt::fonts {

// One synchronisation pass over the user fonts folder: refreshes the catalogue, records the
// fonts the user copied in, installs the preinstalled fonts, updates catalogue fonts whose
// version changed and removes those the catalogue withdrew. Works on files only (no
// registration, no interface state); blocking, for a worker thread. Built afresh per pass.
class RemoteFontsBootstrap final {
public:
    explicit RemoteFontsBootstrap(const RemoteFontsNetwork& network);

    // Never raises: each step's failure is logged and the next step runs.
    void run(const QString& documentsRoot);

private:
    void ensurePreinstalled(const QString& documentsRoot, const RemoteFontIndex& index,
                            FontManifest manifest);
    void updateInstalled(const QString& documentsRoot, const RemoteFontIndex& index);
    void pruneWithdrawn(const QString& documentsRoot, const RemoteFontIndex& index);

    RemoteFontIndexService m_indexService;
    FontManifestService m_manifestService;
    UserFontsScanner m_scanner;
    FontInstaller m_installer;
};

} // namespace mirt::fonts

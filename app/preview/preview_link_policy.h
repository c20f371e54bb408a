#pragma once

#include <QUrl>

namespace mirt::preview {

// Where an address the preview page navigates to may go: in the main frame only the page the
// preview itself served (and the blank page) loads; a note's own pictures and every other
// "vesko://" address are refused as pages, since an SVG opened as a page would run its script
// next to the page's web channel. Web and mail addresses go to the system; everything else
// (files, data, scripts, unknown schemes) is refused. Frames inside the page may load only the
// page's static files.
class PreviewLinkPolicy final {
public:
    enum class Decision { load, openExternally, refuse };

    [[nodiscard]] static Decision decide(const QUrl& address, bool isMainFrame,
                                         const QUrl& ownPage);
};

} // namespace mirt::preview

#pragma once

#include <QUrl>

namespace mirt::preview {

// Where an address the preview page navigates to may go: only the page's own scheme and the
// blank page load in the view; web and mail addresses go to the system; everything else
// (files, data, scripts, unknown schemes) is refused.
class PreviewLinkPolicy final {
public:
    enum class Decision { load, openExternally, refuse };

    [[nodiscard]] static Decision decide(const QUrl& address);
};

} // namespace mirt::preview

#pragma once

#include "preview/vesko_scheme_environment.h"

class QWebEngineProfile;

namespace mirt::preview {

class VeskoSchemeHandler;

// The one off-the-record web profile of the preview pages: it answers "vesko://" through
// VeskoSchemeHandler, lets no script open windows and keeps local content away from files and
// remote addresses. Created on first use, after the scheme was registered at start-up.
class PreviewWebProfile final {
public:
    [[nodiscard]] static QWebEngineProfile* instance();
    [[nodiscard]] static VeskoSchemeHandler* schemeHandler();
    // What the scheme reads of the application (documents root, core, window width).
    static void setSchemeEnvironment(VeskoSchemeEnvironment environment);
    // Registers the "vesko" scheme when start-up has not; only before the application object.
    static void registerSchemeIfNeeded();
};

} // namespace mirt::preview

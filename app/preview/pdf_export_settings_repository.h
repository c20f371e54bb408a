#pragma once

#include "preview/pdf_export_settings.h"

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::preview {

// Reads and writes the member "pdf_export" of the shared settings document (the JSON object in
// the preference vesko_app_settings_v1), keeping every other member as it found it.
class PdfExportSettingsRepository final {
public:
    static constexpr const char* kPreferenceKey = "vesko_app_settings_v1";

    // Never fails: anything unreadable gives the defaults (damage is logged).
    [[nodiscard]] static PdfExportSettings load(const platform::PreferencesStore& store);
    // Throws when the document cannot be read, is not JSON, or cannot be stored; the stored
    // text is then left as it was.
    static void save(platform::PreferencesStore& store, const PdfExportSettings& settings);
};

} // namespace mirt::preview

#pragma once

#include "platform/provider.h"
#include "preview/pdf_export_settings.h"

#include <QObject>
#include <optional>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::preview {

// Holds the PDF export settings for the export route: loaded once on first use, replaced by
// every successful save.
class PdfExportSettingsNotifier final : public QObject {
    Q_OBJECT
public:
    explicit PdfExportSettingsNotifier(platform::PreferencesStore& store, QObject* parent = nullptr);

    // The stored settings (loaded on the first call).
    [[nodiscard]] const PdfExportSettings& settings();
    // Stores, then publishes. Throws (after logging) when storing fails; the state then stays.
    void save(const PdfExportSettings& settings);

signals:
    void changed();

private:
    platform::PreferencesStore& m_store;
    std::optional<PdfExportSettings> m_settings;
};

extern const platform::Provider<PdfExportSettingsNotifier> pdfExportSettingsProvider;

} // namespace mirt::preview

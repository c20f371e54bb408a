/*
 * Keeps one copy of the PDF export settings in memory in front of the preference store. The first
 * read fills it through the repository; a save writes to the store, then replaces the copy and
 * emits changed.
 */
#include "preview/pdf_export_settings_notifier.h"

#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "preview/pdf_export_settings_repository.h"

namespace mirt::preview {

PdfExportSettingsNotifier::PdfExportSettingsNotifier(platform::PreferencesStore& store,
                                                     QObject* parent)
    : QObject(parent), m_store(store)
{
}

const PdfExportSettings& PdfExportSettingsNotifier::settings()
{
    if (!m_settings) {
        m_settings = PdfExportSettingsRepository::load(m_store);
    }
    // The reference points into the held copy, so a later save changes what its holder sees.
    return *m_settings;
}

void PdfExportSettingsNotifier::save(const PdfExportSettings& settings)
{
    PdfExportSettingsRepository::save(m_store, settings);
    m_settings = settings;
    emit changed();
}

const platform::Provider<PdfExportSettingsNotifier> pdfExportSettingsProvider{
    "pdfExportSettingsProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<PdfExportSettingsNotifier>(
            container.read(platform::preferencesStoreProvider));
    }};

} // namespace mirt::preview

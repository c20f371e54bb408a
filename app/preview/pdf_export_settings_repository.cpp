/*
 * Keeps the PDF export settings as one member of a larger JSON document. Loading falls back to the
 * defaults on any exception, while saving reads the document again, replaces its one member,
 * writes everything back, and logs and rethrows failures.
 */
#include "preview/pdf_export_settings_repository.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"

#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcPdfSettings, "mirt.preview.pdf_settings")

namespace mirt::preview {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

PdfExportSettings PdfExportSettingsRepository::load(const platform::PreferencesStore& store)
{
    try {
        const auto text = store.getString(QString::fromLatin1(kPreferenceKey));
        // Nothing stored yet is normal, so it returns before parsing and logs no error.
        if (!text || text->trimmed().isEmpty()) {
            return PdfExportSettings::defaults();
        }
        const Json root = Json::parse(text->toStdString());
        if (!root.is_object()) {
            return PdfExportSettings::defaults();
        }
        const auto member = root.find("pdf_export");
        if (member == root.end() || !member->is_object()) {
            return PdfExportSettings::defaults();
        }
        return PdfExportSettings::fromJson(*member);
    } catch (const std::exception& error) {
        qCCritical(lcPdfSettings) << "PDF export settings unreadable, using defaults:" << error.what();
        return PdfExportSettings::defaults();
    }
}

void PdfExportSettingsRepository::save(platform::PreferencesStore& store,
                                       const PdfExportSettings& settings)
{
    try {
        const QString key = QString::fromLatin1(kPreferenceKey);
        const auto text = store.getString(key);
        Json root = Json::object();
        if (text && !text->trimmed().isEmpty()) {
            // Not JSON: fail rather than overwrite a document we cannot keep.
            Json parsed = Json::parse(text->toStdString());
            // Valid JSON that is not an object, such as [1], has no members to keep and is
            // replaced by a new object.
            if (parsed.is_object()) {
                root = std::move(parsed);
            }
        }
        // The member is replaced whole, so keys inside it that toJson does not write are dropped.
        root["pdf_export"] = settings.toJson();
        store.setString(key, QString::fromStdString(root.dump()));
    } catch (const std::exception& error) {
        qCCritical(lcPdfSettings) << "PDF export settings not saved:" << error.what();
        // Rethrown so that the notifier's save stops before it updates its copy.
        throw;
    }
}

} // namespace mirt::preview

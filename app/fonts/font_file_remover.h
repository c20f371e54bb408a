#pragma once

#include "fonts/installed_font_entry.h"

#include <QString>

namespace mirt::fonts {

// Deletes a font's files from the user fonts folder: the names its entry records, then every
// font file whose name carries its id. The caller changes the manifest.
class FontFileRemover final {
public:
    // Who removes: they differ in log texts and in what a failed folder listing means.
    enum class Reason {
        userDeletion, // a failed listing is logged and the removal counts as done
        withdrawal,   // the catalogue withdrew the font; a failed listing is raised
    };

    // Raises std::runtime_error when a recorded file cannot be deleted, and for a withdrawal
    // when the folder cannot be listed. A sweep file that cannot be deleted is logged.
    static void removeFontFiles(const QString& documentsRoot, const QString& fontId,
                                const InstalledFontEntry& entry, Reason reason);
};

} // namespace mirt::fonts

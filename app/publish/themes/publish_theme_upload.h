#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class FileDialogs;
}

namespace mirt::publish {

// Copies a theme archive the user picks into the upload folder, where a site's theme line can
// name it.
class PublishThemeUpload final {
public:
    PublishThemeUpload(platform::FileDialogs& dialogs, std::function<QString()> documentsRoot);

    // The saved archive's file name; none when cancelled or when anything fails (logged). An
    // archive of the same name is replaced; a file that is no safe zip archive is refused.
    [[nodiscard]] QCoro::Task<std::optional<QString>> pickAndSaveThemeZip();

private:
    platform::FileDialogs& m_dialogs;
    std::function<QString()> m_documentsRoot;
};

} // namespace mirt::publish

/*
 * Gives the publish tests a scratch folder that goes away with its owner, and a writer for zip
 * archives whose entry names and link entries the test chooses.
 */
#pragma once

#include "store/uuid.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace vesko::publish::test {

// A fresh folder under the harness's temporary documents folder.
class TempFolder final {
public:
    TempFolder()
    {
        const char* base = std::getenv("MIRT_DOCUMENTS_ROOT");
        const std::filesystem::path parent =
            base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        m_path = parent / ("publish-" + store::Uuid::v4());
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool symlink = false;
};

// Writes a zip with exactly the entry names given (hostile ones included).
inline void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const ZipEntry& entry : entries) {
        // The 0 leaves the bytes with the caller. libzip reads them at zip_close, so the entries
        // must live until then.
        zip_source_t* source =
            zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index =
            zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (entry.symlink) {
            // Unix keeps the file mode in the upper 16 bits; the entry's bytes then serve as the
            // link's target.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777U) << 16);
        }
    }
    zip_close(archive);
}

} // namespace vesko::publish::test

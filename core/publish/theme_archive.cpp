/*
 * Turns a zip archive into a cache folder named by the hash of the archive's bytes, so a changed
 * archive gets a folder of its own. unpack() hashes first and, unless asked for a fresh copy,
 * answers at once when that folder exists. Otherwise it checks and inflates the entries one by one
 * into a staging folder beside the target and renames that into place at the end. A throw on the
 * way passes through guards that close the zip and remove the staging folder.
 */
#include "publish/theme_archive.h"

#include "publish/site_path.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace vesko::publish {

namespace {

struct ZipCloser {
    // The archive is only read here, so it is dropped without the write-back zip_close would
    // attempt.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string stagingName()
{
    std::random_device device;
    return ".staging-" + std::to_string(device()) + std::to_string(device());
}

} // namespace

std::string ThemeArchive::sha256Hex(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read theme package: " + file.string());
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("cannot hash the theme package");
    }
    std::array<char, 64 * 1024> chunk{};
    // The last read usually comes up short and puts the stream in a failed state, yet its bytes
    // still count, so gcount() decides: 100 KiB arrives as 64 KiB and then 36 KiB.
    while (in) {
        in.read(chunk.data(), chunk.size());
        if (in.gcount() > 0) {
            EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(in.gcount()));
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // High half of the byte first: 0xAF gives "af", and the 32 bytes of SHA-256 give 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0F]);
    }
    return hex;
}

std::filesystem::path ThemeArchive::unpack(const std::filesystem::path& archive,
                                           const std::filesystem::path& themesCache, bool fresh)
{
    const std::filesystem::path target = themesCache / sha256Hex(archive);
    std::error_code ignored;
    if (fresh) {
        std::filesystem::remove_all(target, ignored);
    } else if (std::filesystem::is_directory(target)) {
        // This code gives a folder its hashed name only by the rename at the end, so a
        // half-unpacked theme is not met here.
        return target;
    }
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY, &error));
    if (!zip) {
        throw std::runtime_error("theme package is not a zip archive: " + archive.string());
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0 || count > kMaxEntries) {
        throw std::runtime_error("theme package has too many entries");
    }
    std::filesystem::create_directories(themesCache);
    const std::filesystem::path staging = themesCache / stagingName();
    std::filesystem::create_directories(staging);
    // Removes the staging folder on every throw below. After a successful rename the path no
    // longer exists and there is nothing to remove. The error code form keeps the destructor from
    // throwing.
    struct StagingGuard {
        std::filesystem::path path;
        ~StagingGuard()
        {
            std::error_code ignoredError;
            std::filesystem::remove_all(path, ignoredError);
        }
    } guard{staging};

    std::uint64_t total = 0;
    std::array<char, 64 * 1024> chunk{};
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const std::string name = rawName != nullptr ? rawName : "";
        if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) {
            throw std::runtime_error("theme package entry refused: \"" + name + "\"");
        }
        const auto clean = SitePath::clean(name);
        if (!clean || clean->empty()) {
            throw std::runtime_error("theme package entry refused: \"" + name + "\"");
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip.get(), static_cast<zip_uint64_t>(i), 0, &system,
                                             &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // Unix writers keep the file mode in the upper 16 bits: 0xA1FF0000 gives mode 0xA1FF
            // and type 0xA000, a symlink, which is refused. Type 0 means no type was recorded and
            // passes.
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                throw std::runtime_error("theme package entry is a link or special file: \"" +
                                         name + "\"");
            }
        }
        const std::filesystem::path out = staging / *clean;
        if (name.back() == '/') {
            std::filesystem::create_directories(out);
            continue;
        }
        // An archive need not list a folder before the files in it.
        std::filesystem::create_directories(out.parent_path());
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(
            zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!entry) {
            throw std::runtime_error("theme package entry cannot be read: \"" + name + "\"");
        }
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        std::uint64_t written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(entry.get(), chunk.data(), chunk.size());
            if (n < 0) {
                throw std::runtime_error("theme package entry is damaged: \"" + name + "\"");
            }
            if (n == 0) {
                break;
            }
            // Counted as inflated, whatever the entry claims its size is.
            written += static_cast<std::uint64_t>(n);
            total += static_cast<std::uint64_t>(n);
            // Checked before the write, so the chunk that crosses a cap is not written. Exactly
            // the cap passes: four entries of 16 MiB make 64 MiB, and one byte more fails.
            if (written > kMaxEntryBytes || total > kMaxTotalBytes) {
                throw std::runtime_error("theme package entry inflates past its cap: \"" + name +
                                         "\"");
            }
            file.write(chunk.data(), n);
        }
        if (!file) {
            throw std::runtime_error("cannot write the unpacked theme");
        }
    }
    std::filesystem::rename(staging, target, ignored);
    // A rename cannot replace a folder that holds files. If another unpack of the same archive
    // finished first, its folder is used and the guard clears this staging copy.
    if (ignored && !std::filesystem::is_directory(target)) {
        throw std::runtime_error("cannot place the unpacked theme: " + ignored.message());
    }
    return target;
}

} // namespace vesko::publish

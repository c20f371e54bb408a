#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace vesko::publish {

// A log of the preview server or of one export under "logs/publish/": lines
// "<ISO time> LEVEL message" with LEVEL one of DEBUG, INFO, WARN, ERROR (the log viewer reads
// the second word). A message is kept on its one line; past kMaxFileBytes a new file begins.
// Callers never pass secrets: only paths, addresses, counts and messages of the core.
class PublishLog final {
public:
    static constexpr std::uintmax_t kMaxFileBytes = 5 * 1024 * 1024;

    PublishLog(std::filesystem::path folder, std::string prefix);

    void write(const char* level, const std::string& message);
    [[nodiscard]] std::filesystem::path currentFile() const;

    // "YYYYMMDD-HHMMSS" in local time.
    [[nodiscard]] static std::string sessionTag();

private:
    void openNext();

    std::filesystem::path m_folder;
    std::string m_prefix;
    std::string m_tag;
    mutable std::mutex m_mutex;
    std::filesystem::path m_file;
    std::ofstream m_stream;
    std::uintmax_t m_size = 0;
    int m_part = 1;
};

} // namespace vesko::publish

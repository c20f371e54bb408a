#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::exchange {

// Stored pictures as the notes exchange carries them. A note refers to one as
// "vesko://assets/<first 12 digits of its SHA-256>.<ext>"; the documents root keeps it as
// "uploads/<2 digits>/<2 digits>/<64 digits>.<ext>", and an archive holds it under that same
// path, once however many notes refer to it.
class ExchangePictures final {
public:
    struct StoredName {
        std::string digest; // 64 lower-case hex digits
        std::string extension;
    };

    // The references a note's text makes ("<12 digits>.<ext>", after the scheme), each once,
    // in the order they first appear. Only the form the picture resolver accepts counts.
    [[nodiscard]] static std::vector<std::string> references(std::string_view content);
    // "uploads/ab/cd/<digest>.<ext>".
    [[nodiscard]] static std::string archiveName(const StoredName& name);
    // The digest and extension of an archive or folder path of that form; none for any other.
    [[nodiscard]] static std::optional<StoredName> parseArchiveName(std::string_view path);

    static constexpr std::string_view kReferencePrefix = "vesko://assets/";
};

} // namespace vesko::exchange

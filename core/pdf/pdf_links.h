#pragma once

#include "pdf/pdf_block.h"

#include <string>
#include <string_view>
#include <vector>

namespace vesko::pdf {

// Links of a note as the PDF keeps them: addresses a reader can open, and jumps to headings.
class PdfLinks final {
public:
    // The link a destination written in the note makes: web and mail addresses (a bare
    // "www." address as https), or "#fragment" kept for resolveHeadings. Anything else (a
    // relative path, an address of the application) leads nowhere outside the application.
    [[nodiscard]] static PdfLink fromDestination(std::string_view destination);

    // Names every heading's destination and points "#fragment" links at the first heading
    // whose slug (lower case, letters, digits, "-" and "_", spaces as "-") equals the
    // fragment's; a fragment that names no heading leads nowhere.
    static void resolveHeadings(std::vector<PdfBlock>& blocks);

    // The text of Pango markup without its tags and entities.
    [[nodiscard]] static std::string plainText(const std::string& markup);
    [[nodiscard]] static std::string slug(std::string_view text);
};

} // namespace vesko::pdf

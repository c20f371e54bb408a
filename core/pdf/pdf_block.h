#pragma once

#include <string>
#include <vector>

namespace vesko::pdf {

enum class PdfBlockKind { paragraph, heading, code, table, rule, image, displayMath };

enum class PdfCellAlign { left, center, right };

// Where a link of the note leads in the file: an address a reader opens, or a heading of the
// note by its destination name. Neither: the link shows as a link and leads nowhere.
struct PdfLink {
    std::string uri;
    std::string destination;
};

// One block of the document as the typesetter lays it out. Inline content is Pango markup
// (every note character escaped); containers are flattened into an indent, a quote depth and
// the marker that the first block of a list item carries in its gutter.
struct PdfBlock {
    PdfBlockKind kind = PdfBlockKind::paragraph;
    int level = 0;            // heading level 1..6
    std::string markup;       // paragraph, heading, display math, image caption
    std::string number;       // heading number ("1.2") when numbering is on
    std::string anchor;       // heading: its destination name in the file
    // paragraph, heading: the links of the markup in order; each one's span carries an
    // underline_color, which nothing else in the markup does
    std::vector<PdfLink> links;
    std::vector<std::string> codeLines; // code: plain text lines
    std::string language;     // code: info word
    std::vector<std::string> codeMarkup; // code: coloured Pango markup per line, when known
    std::vector<std::vector<std::string>> rows; // table: cell markup; row 0 is the header
    std::vector<PdfCellAlign> align;
    std::string imagePath;    // image: the local file, empty when it could not be resolved
    int listDepth = 0;        // nesting of list items around the block
    int quoteDepth = 0;       // nesting of block quotes around the block
    std::string marker;       // list marker markup ("•", "3.", a task box) of the first block
    bool tight = false;       // list paragraph: no space after it
};

} // namespace vesko::pdf

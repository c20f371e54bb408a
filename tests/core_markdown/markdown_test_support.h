#pragma once
// Helpers shared by the Markdown engine's tests: UTF-16 literals from UTF-8, reading golden
// files and a readable dump of an analysis.

#include "markdown/markdown_document.h"
#include "markdown/md_node_type.h"
#include "markdown/text_encoding.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace markdown_test {

inline std::u16string u16(std::string_view utf8)
{
    return vesko::markdown::toUtf16(utf8);
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Compares with the golden file, or rewrites it when VESKO_UPDATE_GOLDEN is set.
inline std::string golden(const std::filesystem::path& path, const std::string& actual)
{
    if (std::getenv("VESKO_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
    }
    return readFile(path);
}

inline std::string escaped(std::u16string_view text)
{
    std::string out;
    for (const char c : vesko::markdown::toUtf8(text)) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// One line per node, indented by depth: kind [start,end) "text".
inline std::string dump(std::u16string_view text, const vesko::markdown::MarkdownDocument& document)
{
    using namespace vesko::markdown;
    std::ostringstream out;
    for (std::size_t i = 0; i < document.nodes.size(); ++i) {
        const MdNode& node = document.nodes[i];
        int depth = 0;
        for (std::uint32_t p = node.parent; p != kNoNode; p = document.nodes[p].parent) {
            ++depth;
        }
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << mdNodeTypeName(node.kind)
            << " [" << node.start << ',' << node.end << ") \""
            << escaped(text.substr(node.start, node.end - node.start)) << '"';
        if (node.kind == MdNodeType::taskListMarker) {
            out << ((node.flags & kNodeTaskChecked) != 0 ? " checked" : " unchecked");
        }
        if ((node.kind == MdNodeType::codeBlock || node.kind == MdNodeType::codeBlockContent) &&
            node.meta != 0) {
            out << " lang=" << document.languages[node.meta - 1];
        }
        out << '\n';
    }
    for (const HeadingSpan& heading : document.headings) {
        out << "heading h" << heading.level << " [" << heading.start << ',' << heading.end
            << ") \"" << escaped(text.substr(heading.start, heading.end - heading.start)) << "\"\n";
    }
    return out.str();
}

} // namespace markdown_test

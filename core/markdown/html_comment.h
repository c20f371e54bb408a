#pragma once

// HTML comments in a note are the writer's notes to self: the preview, published pages and PDF
// leave them out, while other raw HTML is shown as its source. One reading for all of them, on
// UTF-8 (cmark's literals) and UTF-16 (the note) alike.

#include <string_view>

namespace vesko::markdown {

namespace html_comment_detail {

template <class Char>
bool startsWithOpener(std::basic_string_view<Char> text)
{
    return text.size() >= 4 && text[0] == Char('<') && text[1] == Char('!') &&
           text[2] == Char('-') && text[3] == Char('-');
}

template <class Char>
bool isBlank(Char c)
{
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\r');
}

template <class Char>
std::basic_string_view<Char> trimmed(std::basic_string_view<Char> text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Position just past the "-->" that closes the comment opening text, or npos. "<!-->" is a
// closed empty comment, as an HTML block's end condition reads it.
template <class Char>
std::size_t commentEnd(std::basic_string_view<Char> text)
{
    for (std::size_t i = 2; i + 2 < text.size(); ++i) {
        if (text[i] == Char('-') && text[i + 1] == Char('-') && text[i + 2] == Char('>')) {
            return i + 3;
        }
    }
    return std::basic_string_view<Char>::npos;
}

} // namespace html_comment_detail

// Whether a span of inline raw HTML is a comment (the scanners only take closed ones).
template <class Char>
bool isHtmlComment(std::basic_string_view<Char> html)
{
    return html_comment_detail::startsWithOpener(html);
}

// What an HTML block shows once its comments are left out. A block that opens with a comment
// ends on the line of that comment's "-->": the comment goes, and so do closed comments after
// it on that line; what else that line holds is shown (empty: the block shows nothing). Any
// other block is shown whole, and so is one whose comment never closes: an unclosed "<!--"
// would otherwise hide the rest of the note.
template <class Char>
std::basic_string_view<Char> htmlBlockShown(std::basic_string_view<Char> block)
{
    using namespace html_comment_detail;
    std::basic_string_view<Char> rest = trimmed(block);
    if (!startsWithOpener(rest) || commentEnd(rest) == std::basic_string_view<Char>::npos) {
        return block;
    }
    while (startsWithOpener(rest)) {
        const std::size_t end = commentEnd(rest);
        if (end == std::basic_string_view<Char>::npos) {
            break;
        }
        rest = trimmed(rest.substr(end));
    }
    return rest;
}

} // namespace vesko::markdown

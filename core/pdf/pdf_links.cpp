/*
 * Decides where a note's links lead. fromDestination sorts a written address into a URI, a
 * "#fragment" or nothing; resolveHeadings runs once the blocks are complete, since a link may
 * stand before its heading, and swaps fragments for generated anchors. Heading text and fragment
 * are both passed through slug, so they meet in the same form.
 */
#include "pdf/pdf_links.h"

#include "pdf/pdf_math_markup.h"

#include <QString>
#include <QUrl>

#include <pango/pango.h>

#include <unordered_map>

namespace vesko::pdf {

namespace {

constexpr std::string_view kFragmentPrefix = "#";

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Just the text is lowered, so `prefix` has to be given in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

PdfLink PdfLinks::fromDestination(std::string_view destination)
{
    std::string value(destination);
    if (value.size() >= 2 && value.front() == '<' && value.back() == '>') {
        value = value.substr(1, value.size() - 2);
    }
    if (value.empty()) {
        return {};
    }
    if (value == kFragmentPrefix) {
        return {};
    }
    if (value.starts_with(kFragmentPrefix)) {
        return PdfLink{{}, value}; // resolved against the headings later
    }
    if (startsWithNoCase(value, "http://") || startsWithNoCase(value, "https://")
        || startsWithNoCase(value, "mailto:") || startsWithNoCase(value, "ftp://")) {
        return PdfLink{value, {}};
    }
    if (startsWithNoCase(value, "www.")) {
        return PdfLink{"https://" + value, {}};
    }
    // A bare mail address: an "@" with no colon or slash. "a/b@c" is taken for a path.
    if (value.find("://") == std::string::npos && value.find(':') == std::string::npos
        && value.find('@') != std::string::npos && value.find('/') == std::string::npos) {
        return PdfLink{"mailto:" + value, {}};
    }
    return {};
}

std::string PdfLinks::plainText(const std::string& markup)
{
    char* text = nullptr;
    if (!pango_parse_markup(markup.c_str(), -1, 0, nullptr, &text, nullptr, nullptr)) {
        // Markup that does not parse is returned unchanged.
        return markup;
    }
    std::string out(text);
    g_free(text);
    // A formula stays as its TeX: an outline entry cannot show it typeset.
    for (const std::string_view marker : {kMathInlineOpen, kMathDisplayOpen, kMathClose}) {
        // The search goes on from the erased place, where the next marker may now begin.
        for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) {
            out.erase(at, marker.size());
        }
    }
    return out;
}

std::string PdfLinks::slug(std::string_view text)
{
    // "Hello, World 2" becomes "hello-world-2". Hyphens are not merged, so two spaces give two.
    const QString source = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
    QString out;
    for (const QChar c : source) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c.isMark()) {
            out += c;
        } else if (c.isSpace()) {
            out += u'-';
        }
    }
    return out.toStdString();
}

void PdfLinks::resolveHeadings(std::vector<PdfBlock>& blocks)
{
    std::unordered_map<std::string, std::string> bySlug;
    int count = 0;
    for (PdfBlock& block : blocks) {
        if (block.kind != PdfBlockKind::heading) {
            continue;
        }
        block.anchor = "heading-" + std::to_string(++count);
        bySlug.emplace(slug(plainText(block.markup)), block.anchor); // the first one wins
    }
    for (PdfBlock& block : blocks) {
        for (PdfLink& link : block.links) {
            if (!link.destination.starts_with(kFragmentPrefix)) {
                continue;
            }
            // Decoded before slugging, so "#My%20Title" finds the heading "My Title".
            const QString fragment = QUrl::fromPercentEncoding(
                QByteArray::fromStdString(link.destination.substr(kFragmentPrefix.size())));
            const auto found = bySlug.find(slug(fragment.toStdString()));
            link.destination = found == bySlug.end() ? std::string() : found->second;
        }
    }
}

} // namespace vesko::pdf

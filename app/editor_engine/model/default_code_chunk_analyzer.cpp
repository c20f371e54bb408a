/*
 * Finds bracket pairs that span lines and reports them as chunks of a start and an end line. Each
 * line is trimmed and scanned on its own, so quote state starts afresh every time, and the
 * brackets found go into one list in document order. parse hands that list out as symbols, while
 * run matches it with a stack and returns the chunks sorted by start line.
 */
#include "editor_engine/model/default_code_chunk_analyzer.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace mirt::engine {

namespace {

enum class Quote { none, single, dbl };

bool isToken(char16_t c)
{
    switch (c) {
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

bool isOpening(char16_t c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

// Gives 0 for anything but a closing bracket, a value that no recorded symbol has.
char16_t partnerOf(char16_t closing)
{
    switch (closing) {
    case u')':
        return u'(';
    case u']':
        return u'[';
    case u'}':
        return u'{';
    default:
        return 0;
    }
}

// The brackets of one line outside quotes. Quotes never reach over the line's end; an escaped
// quote outside quotes sets a flag under which brackets are passed over, and a plain quote met
// while that flag is set ends the reading of the line.
struct RawSymbol {
    char16_t value;
    int lineIndex;
};

void parseLine(QStringView text, int lineIndex, std::vector<RawSymbol>& out)
{
    Quote quote = Quote::none;
    bool escapedSingle = false;
    bool escapedDouble = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isToken(c))
            continue;
        const bool escaped = i > 0 && text[i - 1] == u'\\';
        if (quote == Quote::single) {
            if (c == u'\'' && !escaped)
                quote = Quote::none;
            // Inside quotes, brackets and the other kind of quote are plain text.
            continue;
        }
        if (quote == Quote::dbl) {
            if (c == u'"' && !escaped)
                quote = Quote::none;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            // Each kind of quote has its own flag, and an escaped quote of the same kind clears it
            // again. In \"(\"[ the first quote sets the flag, the round bracket is passed over,
            // the second quote clears the flag and the square bracket is recorded.
            bool& flag = c == u'\'' ? escapedSingle : escapedDouble;
            if (flag) {
                if (!escaped)
                    return;
                flag = false;
            } else if (escaped) {
                flag = true;
            } else {
                quote = c == u'\'' ? Quote::single : Quote::dbl;
            }
            continue;
        }
        if (!escapedSingle && !escapedDouble)
            out.push_back(RawSymbol{c, lineIndex});
    }
}

std::vector<RawSymbol> parseAll(const CodeLines& codeLines)
{
    std::vector<RawSymbol> symbols;
    int index = 0;
    for (const CodeLine& line : codeLines) {
        const QStringView text = QStringView(line.text()).trimmed();
        if (!text.isEmpty())
            parseLine(text, index, symbols);
        // Blank lines yield no symbols but still count, so that the index stays the line's
        // position in the document.
        ++index;
    }
    return symbols;
}

} // namespace

QList<CodeChunkSymbol> DefaultCodeChunkAnalyzer::parse(const CodeLines& codeLines) const
{
    QList<CodeChunkSymbol> symbols;
    for (const RawSymbol& symbol : parseAll(codeLines))
        symbols.append(CodeChunkSymbol{QString(QChar(symbol.value)), symbol.lineIndex});
    return symbols;
}

QList<CodeChunk> DefaultCodeChunkAnalyzer::run(const CodeLines& codeLines) const
{
    const std::vector<RawSymbol> symbols = parseAll(codeLines);
    std::vector<RawSymbol> stack;
    QList<CodeChunk> chunks;
    QSet<int> starts;
    for (const RawSymbol& symbol : symbols) {
        const char16_t c = symbol.value;
        if (isOpening(c)) {
            stack.push_back(symbol);
            continue;
        }
        // Openings taken off before the partner is met are dropped; so is a closing bracket
        // that empties the stack without meeting one.
        while (!stack.empty()) {
            const RawSymbol opening = stack.back();
            stack.pop_back();
            // A mismatched opening is gone for good: in ( [ ) the closing bracket discards the
            // square one and then pairs with the round one.
            if (opening.value != partnerOf(c))
                continue;
            if (symbol.lineIndex > opening.lineIndex && !starts.contains(opening.lineIndex)) {
                chunks.append(CodeChunk{opening.lineIndex, symbol.lineIndex});
                starts.insert(opening.lineIndex);
            }
            break;
        }
    }
    // Chunks arise in the order their brackets close, so inner ones come first: 1 to 3 is found
    // before the 0 to 5 around it, and sorting puts 0 first.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const CodeChunk& a, const CodeChunk& b) { return a.index < b.index; });
    return chunks;
}

} // namespace mirt::engine

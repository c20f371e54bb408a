/*
 * Turns the plain lines of a code block into Pango markup by running highlight.js in a QJSEngine.
 * The engine is built on the first request that needs it, loads the prelude, the core, the
 * grammars and the run collector in that order, and is then reused; a failed load is remembered
 * and not repeated. A request joins the lines into one string, gets back a flat list of runs,
 * paints them over one look per UTF-16 unit, and cuts the painted text into lines again. Failures
 * give an empty vector, not partial markup.
 */
#include "pdf/pdf_code_highlighter.h"

#include "pdf/pdf_script_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <glib.h>

#include <array>
#include <string_view>

// The resources live in a static library: registered by name before the first read.
static void initPdfHighlightJsResources()
{
    // The macro declares a function, so it has to be expanded outside any namespace; that is why
    // this helper sits at global scope.
    Q_INIT_RESOURCE(pdf_highlightjs);
}

namespace vesko::pdf {

namespace {



// The preview page's light theme for the highlighter's classes (the first part of a scope).
struct TokenStyle {
    // Compared with the part of a scope before its first dot, so "title" also styles
    // "title.function".
    std::string_view scope;
    const char* colour; // null: the colour around it
    bool italic;
    bool bold;
};
constexpr const char* kComment = "#6a737d";
constexpr const char* kKeyword = "#d73a49";
constexpr const char* kString = "#032f62";
constexpr const char* kNumber = "#005cc5";
constexpr const char* kTitle = "#6f42c1";
constexpr const char* kType = "#e36209";
constexpr const char* kMeta = "#22863a";
// A look stores a row's index, not its colour. Two rows of the same colour therefore make
// different looks, and neighbouring stretches of them get separate spans.
constexpr TokenStyle kStyles[] = {
    {"comment", kComment, true, false},   {"quote", kComment, true, false},
    {"keyword", kKeyword, false, false},  {"selector-tag", kKeyword, false, false},
    {"doctag", kKeyword, false, false},   {"template-tag", kKeyword, false, false},
    {"deletion", kKeyword, false, false}, {"string", kString, false, false},
    {"regexp", kString, false, false},    {"addition", kString, false, false},
    {"template-variable", kString, false, false},
    {"number", kNumber, false, false},    {"literal", kNumber, false, false},
    {"variable", kNumber, false, false},  {"attr", kNumber, false, false},
    {"attribute", kNumber, false, false}, {"symbol", kNumber, false, false},
    {"bullet", kNumber, false, false},    {"link", kNumber, false, false},
    {"title", kTitle, false, false},      {"section", kTitle, false, false},
    {"selector-id", kTitle, false, false}, {"selector-class", kTitle, false, false},
    {"type", kType, false, false},        {"built_in", kType, false, false},
    {"params", kType, false, false},      {"name", kType, false, false},
    {"meta", kMeta, false, false},        {"selector-attr", kMeta, false, false},
    {"selector-pseudo", kMeta, false, false},
    {"emphasis", nullptr, true, false},   {"strong", nullptr, false, true},
};

// A stretch's look: index into kStyles of its colour (-1 none), italic, bold.
struct Look {
    int colour = -1;
    bool italic = false;
    bool bold = false;
    bool operator==(const Look&) const = default;
};

// Inner scopes win, as nested elements do in the page's style sheet.
Look lookOf(const QString& scopes)
{
    // Walks from the innermost scope outwards. For "comment doctag" the "doctag" row gives the
    // colour first, then "comment" can add its italic but no longer its colour.
    Look look;
    const auto parts = scopes.split(u' ', Qt::SkipEmptyParts);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const QByteArray name = it->section(u'.', 0, 0).toUtf8();
        for (int i = 0; i < int(std::size(kStyles)); ++i) {
            const TokenStyle& style = kStyles[i];
            if (style.scope != std::string_view(name.constData(), std::size_t(name.size()))) {
                continue;
            }
            // A row without a colour, such as "strong", leaves the place open for a scope further
            // out.
            if (look.colour < 0 && style.colour) {
                look.colour = i;
            }
            look.italic = look.italic || style.italic;
            look.bold = look.bold || style.bold;
        }
    }
    return look;
}

// The length passed on is that of the UTF-8 bytes, not of the QString. GLib allocates the escaped
// copy, so it is released with g_free.
void appendMarkupEscaped(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    gchar* escaped = g_markup_escape_text(utf8.constData(), utf8.size());
    out += escaped;
    g_free(escaped);
}

// An unreadable resource gives an empty string, which callers have to treat as missing.
QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Relies on Qt listing the five letter categories next to each other, from Letter_Uppercase to
// Letter_Other.
bool isLetter(char16_t c)
{
    const QChar::Category category = QChar::category(char32_t(c));
    return category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
}

// Letters, letter numbers such as U+2160, and the underscore.
bool isIdentifierStart(char16_t c)
{
    return isLetter(c) || QChar::category(char32_t(c)) == QChar::Number_Letter || c == u'_';
}

bool isIdentifierPart(char16_t c)
{
    const QChar::Category category = QChar::category(char32_t(c));
    return isIdentifierStart(c) || category == QChar::Mark_NonSpacing
           || category == QChar::Mark_SpacingCombining || category == QChar::Number_DecimalDigit
           || category == QChar::Punctuation_Connector;
}

// The Basic Multilingual Plane characters of a property as the inside of a character class,
// for the prelude's rewriting of "\p{...}".
template <typename Predicate> QString bmpRanges(Predicate inClass)
{
    QString out;
    const auto escape = [](int c) { return QStringLiteral("\\u%1").arg(c, 4, 16, QChar(u'0')); };
    int first = -1;
    // The extra step at 0x10000 is outside the class by definition, so it closes a run that
    // reaches U+FFFF. Surrogates are left out because they are halves of characters beyond this
    // plane.
    for (int c = 0; c <= 0x10000; ++c) {
        const bool in = c < 0x10000 && (c < 0xD800 || c > 0xDFFF) && inClass(char16_t(c));
        if (in && first < 0) {
            first = c;
        }
        if (!in && first >= 0) {
            out += first == c - 1 ? escape(first) : escape(first) + u'-' + escape(c - 1);
            first = -1;
        }
    }
    return out;
}

} // namespace

// One JavaScript engine with the values that live in it. The values are declared after `js`, so
// they are destroyed before the engine they belong to.
struct PdfCodeHighlighter::Engine {
    QJSEngine js;
    QJSValue hljs;
    QJSValue highlight;

    // Runs a CommonJS file of the package with a module object of its own.
    QJSValue evaluateModule(const QString& resource)
    {
        // Returns what module.exports holds after the run, so a file may fill `exports` or replace
        // it. A missing file, a syntax error and a thrown exception all come back as an error
        // value, which the caller has to test for.
        QString source = readResource(resource);
        if (source.isEmpty()) {
            return js.newErrorObject(QJSValue::URIError, QStringLiteral("missing ") + resource);
        }
        // This engine takes `__proto__: null` in an object literal as a property so named, not
        // as the prototype; the frozen namespace objects would then hand a null to the walkers.
        source.replace(QStringLiteral("Object.freeze({\n  __proto__: null,\n"),
                       QStringLiteral("Object.freeze({\n"));
        // The line break after the source keeps a trailing line comment from swallowing the
        // closing brace.
        const QJSValue wrapper = js.evaluate(QStringLiteral("(function (module, exports) {\n")
                                                 + source
                                                 + QStringLiteral("\nreturn module.exports;\n})"),
                                             resource);
        if (!wrapper.isCallable()) {
            // A syntax error gives an error object instead of a function; it is handed on as the
            // result.
            return wrapper;
        }
        QJSValue module = js.newObject();
        const QJSValue exports = js.newObject();
        module.setProperty(QStringLiteral("exports"), exports);
        return wrapper.call({module, exports});
    }

    // False leaves the object half built, and colour() then throws it away. The prelude runs
    // before the core and the grammars because it changes how their patterns are handled.
    bool load()
    {
        // Once per process, whichever render thread comes first.
        static const bool prepared = [] {
            initPdfHighlightJsResources();
            quietScriptCompilerWarnings();
            return true;
        }();
        (void)prepared;
        const QString root = QStringLiteral(":/vesko/pdf/highlightjs/");
        QJSValue ranges = js.newObject();
        ranges.setProperty(QStringLiteral("L"), bmpRanges(isLetter));
        ranges.setProperty(QStringLiteral("XID_Start"), bmpRanges(isIdentifierStart));
        ranges.setProperty(QStringLiteral("XID_Continue"), bmpRanges(isIdentifierPart));
        const QJSValue prelude =
            js.evaluate(readResource(root + QStringLiteral("prelude.js")), QStringLiteral("prelude.js"));
        if (!prelude.isCallable() || prelude.call({ranges}).isError()) {
            return false;
        }
        hljs = evaluateModule(root + QStringLiteral("core.js"));
        if (hljs.isError() || !hljs.property(QStringLiteral("highlight")).isCallable()) {
            return false;
        }
        // Every grammar goes in: aliases ("js", "c++", "sh") are known only once registered.
        QJSValue registerLanguage = hljs.property(QStringLiteral("registerLanguage"));
        const QStringList grammars = readResource(root + QStringLiteral("grammars.txt"))
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& name : grammars) {
            const QJSValue definition =
                evaluateModule(root + QStringLiteral("languages/") + name + QStringLiteral(".js"));
            // A grammar that is missing or fails to evaluate is an error object and not callable,
            // so it is skipped and the other languages still work. The result of registering is
            // ignored for the same reason.
            if (definition.isCallable()) {
                (void)registerLanguage.callWithInstance(hljs, {name, definition});
            }
        }
        const QJSValue factory = js.evaluate(readResource(root + QStringLiteral("token_runs.js")),
                                             QStringLiteral("token_runs.js"));
        // A factory that is not callable is passed through, so the last check covers both its own
        // failure and that of its call.
        highlight = factory.isCallable() ? factory.call({hljs}) : factory;
        return highlight.isCallable();
    }
};

// Both are defined here because the unique_ptr member needs the complete Engine type, which the
// header merely declares.
PdfCodeHighlighter::PdfCodeHighlighter() = default;
PdfCodeHighlighter::~PdfCodeHighlighter() = default;

std::vector<std::string> PdfCodeHighlighter::colour(const std::vector<std::string>& lines,
                                                    const std::string& language)
{
    const QString grammar = QString::fromUtf8(language).trimmed().toLower();
    // The JavaScript engine needs the application object; a process without one prints
    // code in one colour.
    if (grammar.isEmpty() || lines.empty() || m_failed || !QCoreApplication::instance()) {
        // A missing application object is not recorded in m_failed, so a later call can still
        // start the engine.
        return {};
    }
    if (!m_engine) {
        m_engine = std::make_unique<Engine>();
        if (!m_engine->load()) {
            // The half-loaded engine is dropped and the flag set, or each further code block would
            // load the whole set of grammars again.
            m_engine.reset();
            m_failed = true;
            return {};
        }
    }
    QString code;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            code += u'\n';
        }
        code += QString::fromStdString(lines[i]);
    }
    // The prelude drops the patterns' "u" flag, so characters past the Basic Multilingual
    // Plane go in as private-use placeholders, one per code unit: offsets stay those of `code`.
    QString bmp = code;
    for (QChar& c : bmp) {
        if (c.isSurrogate()) {
            c = QChar(0xE000);
        }
    }
    // The answer is a flat array: start, length and scopes for each run, then one closing number.
    const QJSValue answer = m_engine->highlight.call({bmp, grammar});
    if (answer.isNull() || answer.isError() || !answer.isArray()) {
        return {};
    }
    const QVariantList flat = answer.toVariant().toList();
    // The closing number has to equal the length of `code`; otherwise the offsets would not fit
    // the text. For the lines "a" and "b" it is 3, the line break included.
    if (flat.isEmpty() || flat.last().toInt() != code.size()) {
        return {};
    }
    std::vector<Look> looks(std::size_t(code.size()));
    // With two runs the list has seven entries and `i` takes 0 and 3, so the closing number is not
    // read as a run.
    for (qsizetype i = 0; i + 2 < flat.size(); i += 3) {
        const int start = flat.at(i).toInt();
        const int length = flat.at(i + 1).toInt();
        // A run outside the text is skipped, which keeps the fill below within `looks`.
        if (start < 0 || length <= 0 || start + length > code.size()) {
            continue;
        }
        const Look look = lookOf(flat.at(i + 2).toString());
        // Where runs overlap, the later one replaces the look; nothing is merged.
        std::fill(looks.begin() + start, looks.begin() + start + length, look);
    }

    std::vector<std::string> markup;
    markup.reserve(lines.size());
    qsizetype lineStart = 0;
    // The comparison includes the end of the text, so a last empty line gets its entry: "a\n"
    // gives "a" and "".
    while (lineStart <= code.size()) {
        qsizetype lineEnd = code.indexOf(u'\n', lineStart);
        if (lineEnd < 0) {
            lineEnd = code.size();
        }
        std::string out;
        qsizetype from = lineStart;
        // Groups neighbouring units with equal looks. Stretches stop at the line end, so a comment
        // over several lines opens and closes its span on each, and each line is valid markup by
        // itself.
        while (from < lineEnd) {
            qsizetype to = from + 1;
            while (to < lineEnd && looks[std::size_t(to)] == looks[std::size_t(from)]) {
                ++to;
            }
            const Look& look = looks[std::size_t(from)];
            const bool styled = look.colour >= 0 || look.italic || look.bold;
            if (styled) {
                out += "<span";
                if (look.colour >= 0) {
                    // The colour is not null here: lookOf records just rows that have one.
                    out += std::string(" foreground=\"") + kStyles[look.colour].colour + "\"";
                }
                if (look.italic) {
                    out += " style=\"italic\"";
                }
                if (look.bold) {
                    out += " weight=\"600\"";
                }
                out += '>';
            }
            // Cut from `code` and not from `bmp`, so the real characters show instead of the
            // placeholders.
            appendMarkupEscaped(out, code.mid(from, to - from));
            if (styled) {
                out += "</span>";
            }
            from = to;
        }
        markup.push_back(std::move(out));
        lineStart = lineEnd + 1;
    }
    // An input line that itself holds a line break yields more strings than lines, and the two
    // could no longer be paired.
    if (markup.size() != lines.size()) {
        return {};
    }
    return markup;
}

void PdfCodeHighlighter::colourBlocks(std::vector<PdfBlock>& blocks)
{
    for (PdfBlock& block : blocks) {
        if (block.kind == PdfBlockKind::code && !block.language.empty()) {
            // When colouring fails this leaves codeMarkup empty, while codeLines still holds the
            // plain text.
            block.codeMarkup = colour(block.codeLines, block.language);
        }
    }
}

} // namespace vesko::pdf

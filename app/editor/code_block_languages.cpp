/*
 * Finds the grammar for a fence's language name in one constant table of name and grammar pairs.
 * The first lookup turns the table into a hash and the first request for the grammars reduces it
 * to a list without repeats; both are then kept for the rest of the program, while the list of
 * names is built on each call. Adding a name means adding a row and raising the array's declared
 * size with it.
 */
#include "editor/code_block_languages.h"

#include <QHash>
#include <array>
#include <utility>

namespace mirt::editor {

namespace {

// Names that share a grammar are listed with it; raw HTML is coloured as "html".
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 66> kLanguageNames{{
    {u"bash", u"bash"},           {u"sh", u"bash"},
    {u"shell", u"shell"},         {u"basic", u"basic"},
    {u"cmake", u"cmake"},         {u"cpp", u"cpp"},
    {u"c++", u"cpp"},             {u"cxx", u"cpp"},
    {u"css", u"css"},             {u"diff", u"diff"},
    {u"patch", u"diff"},          {u"dockerfile", u"dockerfile"},
    {u"docker", u"dockerfile"},   {u"dos", u"dos"},
    {u"bat", u"dos"},             {u"cmd", u"dos"},
    {u"go", u"go"},               {u"golang", u"go"},
    {u"graphql", u"graphql"},     {u"gql", u"graphql"},
    {u"ini", u"ini"},             {u"conf", u"ini"},
    {u"config", u"ini"},          {u"java", u"java"},
    {u"javascript", u"javascript"}, {u"js", u"javascript"},
    {u"jsx", u"javascript"},      {u"json", u"json"},
    {u"lua", u"lua"},             {u"makefile", u"makefile"},
    {u"make", u"makefile"},       {u"matlab", u"matlab"},
    {u"nginx", u"nginx"},         {u"pgsql", u"pgsql"},
    {u"postgresql", u"pgsql"},    {u"postgres", u"pgsql"},
    {u"php", u"php"},             {u"plaintext", u"plaintext"},
    {u"text", u"plaintext"},      {u"powershell", u"powershell"},
    {u"ps1", u"powershell"},      {u"psm1", u"powershell"},
    {u"protobuf", u"protobuf"},   {u"proto", u"protobuf"},
    {u"python", u"python"},       {u"py", u"python"},
    {u"r", u"r"},                 {u"rust", u"rust"},
    {u"rs", u"rust"},             {u"scss", u"scss"},
    {u"sass", u"scss"},           {u"sql", u"sql"},
    {u"latex", u"latex"},         {u"tex", u"latex"},
    {u"typescript", u"typescript"}, {u"ts", u"typescript"},
    {u"tsx", u"typescript"},      {u"vbscript", u"vbscript"},
    {u"vbs", u"vbscript"},        {u"xml", u"xml"},
    {u"html", u"xml"},            {u"xhtml", u"xml"},
    {u"yaml", u"yaml"},           {u"yml", u"yaml"},
    {u"markdown", u"markdown"},   {u"md", u"markdown"},
}};

// Built on first use by the static's initialiser, which C++ runs once even if several threads
// arrive together. Names must be lower case in the table, because grammarFor lowers its key before
// looking it up.
const QHash<QString, QString>& grammarByName()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> byName;
        for (const auto& [name, grammar] : kLanguageNames)
            byName.insert(QString::fromUtf16(name), QString::fromUtf16(grammar));
        return byName;
    }();
    return table;
}

} // namespace

std::optional<QString> CodeBlockLanguages::grammarFor(QStringView language)
{
    // " C++ " becomes "c++" and finds "cpp". The whole name has to match: "python3" gives no
    // grammar although "python" does.
    const QString key = language.trimmed().toString().toLower();
    const auto& table = grammarByName();
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

const QStringList& CodeBlockLanguages::grammars()
{
    static const QStringList list = [] {
        QStringList out;
        for (const auto& entry : kLanguageNames) {
            const QString grammar = QString::fromUtf16(entry.second);
            // Keeps the first appearance, so the order is that of the table: "bash", then "shell",
            // then "basic", the row for "sh" adding nothing.
            if (!out.contains(grammar))
                out.append(grammar);
        }
        return out;
    }();
    return list;
}

QStringList CodeBlockLanguages::names()
{
    // Aliases are included, so "xml", "html" and "xhtml" all appear although they share one
    // grammar.
    QStringList out;
    for (const auto& entry : kLanguageNames)
        out.append(QString::fromUtf16(entry.first));
    return out;
}

} // namespace mirt::editor

#include "editor/markdown_fonts.h"

#include <QFont>
#include <QStringList>

namespace mirt::editor {

void MarkdownFonts::install()
{
    static const bool installed = [] {
        // The packaged faces come first; the rest keep code monospaced where they are missing.
        QFont::insertSubstitutions(QString::fromLatin1(kMonospaceFamily),
                                   {u"Fira Code"_qs, u"JetBrains Mono"_qs, u"DejaVu Sans Mono"_qs,
                                    u"monospace"_qs});
        // Coloured code asks for "Source Code Pro"; the shell packages JetBrains Mono for it.
        QFont::insertSubstitutions(u"Source Code Pro"_qs,
                                   {u"JetBrains Mono"_qs, u"Fira Code"_qs, u"DejaVu Sans Mono"_qs,
                                    u"monospace"_qs});
        QFont::insertSubstitutions(QString::fromLatin1(kWideCodeFamily),
                                   {u"JetBrains Mono"_qs, u"Fira Code"_qs, u"DejaVu Sans Mono"_qs,
                                    u"monospace"_qs});
        return true;
    }();
    (void)installed;
}

} // namespace mirt::editor

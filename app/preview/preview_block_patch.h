#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace mirt::preview {

// One top-level block of a preview fragment: its slice of the HTML, up to the next block, so
// that the whitespace after it comes along.
struct PreviewBlock {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Splits the core's fragment into its top-level elements by tag depth. None when the HTML is
// not the plain nesting the core writes (text outside elements, unbalanced tags), and then the
// fragment is only ever applied whole.
std::optional<QList<PreviewBlock>> splitPreviewBlocks(const QString& html);

// Whether two blocks are the same apart from a uniform shift of their source positions (the
// text before them grew or shrank); `delta` receives that shift.
bool samePreviewBlock(const QString& oldHtml, const PreviewBlock& oldBlock, const QString& newHtml,
                      const PreviewBlock& newBlock, qint64* delta);

// The change from the shown fragment to the next one: the old blocks [from, from + removed)
// give way to the new blocks [from, from + inserted), whose HTML is `html`; every run of kept
// blocks whose positions moved is listed with its shift, by index in the new list.
struct PreviewPatch {
    struct Shift {
        int at = 0;
        int count = 0;
        qint64 delta = 0;
        friend bool operator==(const Shift&, const Shift&) = default;
    };
    QString base;   // the token of the content the patch applies to
    QString token;  // the token of the content after it
    int oldCount = 0;
    int from = 0;
    int removed = 0;
    int inserted = 0;
    // The whitespace after the last replaced block stays in the page (`html` goes without it),
    // so that replacing one block leaves its neighbours' nodes alone.
    bool keepTrail = false;
    QString html;
    QList<Shift> shifts;

    // The page function's argument (applyPreviewPatch).
    [[nodiscard]] QVariantMap toArgument() const;
};

// Remembers the fragment the page shows and turns the next one into a patch of its changed
// blocks, so that the page neither parses nor typesets what it already shows.
class PreviewBlockPatcher final {
public:
    // `owner` keeps the tokens of different patchers apart.
    explicit PreviewBlockPatcher(QString owner);

    // Takes `html` as what the page is to show next, under the new `token()`. A patch when the
    // page is known to show the previous fragment; else none, and `html` is to be applied whole.
    std::optional<PreviewPatch> next(const QString& html);
    // The page shows the fragment named `token` (ignored when a newer one was taken since).
    void confirm(const QString& token);
    // What the page shows is unknown (cleared, an error shown, a failed call).
    void forget();
    [[nodiscard]] QString token() const;

private:
    QString m_owner;
    quint64 m_version = 0;
    QString m_html;
    std::optional<QList<PreviewBlock>> m_blocks;
    bool m_confirmed = false;
};

} // namespace mirt::preview

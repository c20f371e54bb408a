/*
 * Turns successive versions of an HTML fragment into patches that replace only the top-level
 * blocks that changed. splitPreviewBlocks cuts a fragment into blocks, and samePreviewBlock
 * compares two of them while tolerating a uniform shift of their source positions.
 * PreviewBlockPatcher::next matches blocks from the front and then from the back, and what remains
 * in the middle is the replacement. A patch needs the previous fragment to have been split and its
 * token confirmed, so the expected order is next, confirm, next.
 */
#include "preview/preview_block_patch.h"

#include <QStringView>
#include <QVariantList>

#include <algorithm>

namespace mirt::preview {

namespace {

constexpr QStringView kPositionPrefix = u"data-u16-";
constexpr QStringView kStartRest = u"start=\"";
constexpr QStringView kEndRest = u"end=\"";

// Elements that have no closing tag; counting them as open would leave the depth too high for the
// rest of the fragment.
bool isVoidElement(QStringView name)
{
    static constexpr QStringView kVoid[] = {u"area", u"base", u"br",   u"col",    u"embed", u"hr",  u"img",
                                            u"input", u"link", u"meta", u"source", u"track", u"wbr"};
    return std::any_of(std::begin(kVoid), std::end(kVoid),
                       [name](QStringView v) { return name.compare(v, Qt::CaseInsensitive) == 0; });
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The end of the tag opened at `at` (the index after its '>'), quotes honoured; -1 when open.
qsizetype tagEnd(const QString& html, qsizetype at)
{
    // A null quote means the scan is outside an attribute value. Inside one, a '>' or the other
    // kind of quote is plain text, as in title="a > b".
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return -1;
}

// The length of the position attribute's prefix at `at` (up to its digits), 0 when none is there.
qsizetype positionMarkerAt(QStringView text, qsizetype at)
{
    // For data-u16-start=" the result is 9 + 7 = 16, for data-u16-end=" it is 9 + 5 = 14, so the
    // caller lands on the first digit.
    if (!text.sliced(at).startsWith(kPositionPrefix))
        return 0;
    const QStringView rest = text.sliced(at + kPositionPrefix.size());
    if (rest.startsWith(kStartRest))
        return kPositionPrefix.size() + kStartRest.size();
    if (rest.startsWith(kEndRest))
        return kPositionPrefix.size() + kEndRest.size();
    return 0;
}

qsizetype digitsAt(QStringView text, qsizetype at)
{
    qsizetype i = at;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9')
        ++i;
    return i - at;
}

QStringView trailingSpace(QStringView text)
{
    qsizetype i = text.size();
    while (i > 0 && text.at(i - 1).isSpace())
        --i;
    return text.sliced(i);
}

} // namespace

// Walks the HTML once, counting open elements; each tag opened at depth 0 starts a block.
// "<p>a</p>", a newline and "<hr>" give [0, 9) and [9, 13), the newline going with the first
// block. Empty or blank input gives an empty list, which is not the same as none.
std::optional<QList<PreviewBlock>> splitPreviewBlocks(const QString& html)
{
    QList<PreviewBlock> blocks;
    int depth = 0;
    qsizetype i = 0;
    while (i < html.size()) {
        if (html.at(i) != u'<') {
            qsizetype next = html.indexOf(u'<', i);
            if (next < 0)
                next = html.size();
            if (depth == 0 && !isBlank(QStringView(html).sliced(i, next - i)))
                return std::nullopt;
            i = next;
            continue;
        }
        // Comments are handled before tagEnd, because their text may hold quotes or '>' that would
        // mislead it.
        if (QStringView(html).sliced(i).startsWith(u"<!--")) {
            // A comment is no block of its own.
            const qsizetype close = html.indexOf(u"-->", i + 4);
            if (depth == 0 || close < 0)
                return std::nullopt;
            i = close + 3;
            continue;
        }
        const qsizetype end = tagEnd(html, i);
        if (end < 0)
            return std::nullopt;
        // Reading i + 1 stays in range, since tagEnd found a '>' after the '<'.
        const QChar kind = html.at(i + 1);
        if (kind == u'!' || kind == u'?') {
            if (depth == 0)
                return std::nullopt;
            i = end;
            continue;
        }
        if (kind == u'/') {
            if (--depth < 0)
                return std::nullopt;
            i = end;
            continue;
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < end && (html.at(nameEnd).isLetterOrNumber() || html.at(nameEnd) == u'-'))
            ++nameEnd;
        // No name follows the '<', as in "<>" or "< b", so this is not markup the splitter
        // accepts.
        if (nameEnd == i + 1)
            return std::nullopt;
        if (depth == 0) {
            // The previous block is stretched to the start of this one, and the first block begins
            // at 0, so the blocks cover the fragment without gaps. The last one keeps html.size()
            // as its end.
            if (!blocks.isEmpty())
                blocks.last().end = i;
            blocks.append({blocks.isEmpty() ? 0 : i, html.size()});
        }
        // end is just past the '>', so end - 2 is the character before it.
        const bool selfClosing = html.at(end - 2) == u'/';
        if (!selfClosing && !isVoidElement(QStringView(html).sliced(i + 1, nameEnd - i - 1)))
            ++depth;
        i = end;
    }
    if (depth != 0)
        return std::nullopt;
    return blocks;
}

// Compares in alternating steps: literal text up to a position's digits must be equal, then the
// two numbers must differ by the same amount as all earlier pairs. Positions 10 and 15 against 14
// and 19 give a shift of 4; against 14 and 20 the blocks differ. delta is written only on success
// and may be null.
bool samePreviewBlock(const QString& oldHtml, const PreviewBlock& oldBlock, const QString& newHtml,
                      const PreviewBlock& newBlock, qint64* delta)
{
    const QStringView a = QStringView(oldHtml).sliced(oldBlock.begin, oldBlock.end - oldBlock.begin);
    const QStringView b = QStringView(newHtml).sliced(newBlock.begin, newBlock.end - newBlock.begin);
    std::optional<qint64> shift;
    qsizetype i = 0;
    // Two cursors are needed because the numbers can differ in length, as when 98 becomes 102.
    qsizetype j = 0;
    while (true) {
        // The next position attribute of the old block; the text up to it must be the same.
        qsizetype at = i;
        qsizetype marker = 0;
        while (true) {
            at = a.indexOf(kPositionPrefix, at);
            if (at < 0 || (marker = positionMarkerAt(a, at)) > 0)
                break;
            at += kPositionPrefix.size();
        }
        const qsizetype plain = (at < 0 ? a.size() : at + marker) - i;
        if (b.size() - j < plain || a.sliced(i, plain) != b.sliced(j, plain))
            return false;
        i += plain;
        j += plain;
        if (at < 0)
            break;
        const qsizetype oldDigits = digitsAt(a, i);
        const qsizetype newDigits = digitsAt(b, j);
        if (oldDigits == 0 || newDigits == 0)
            return false;
        const qint64 d = b.sliced(j, newDigits).toLongLong() - a.sliced(i, oldDigits).toLongLong();
        if (shift && *shift != d)
            return false;
        shift = d;
        i += oldDigits;
        j += newDigits;
    }
    // The old block is used up here; text left over in the new one means they differ.
    if (j != b.size())
        return false;
    // A block without positions has no shift of its own and reports 0.
    if (delta != nullptr)
        *delta = shift.value_or(0);
    return true;
}

QVariantMap PreviewPatch::toArgument() const
{
    QVariantList shiftList;
    for (const Shift& shift : shifts)
        shiftList.append(QVariant(QVariantList{shift.at, shift.count, shift.delta}));
    return {{QStringLiteral("base"), base},         {QStringLiteral("token"), token},
            {QStringLiteral("oldCount"), oldCount}, {QStringLiteral("from"), from},
            {QStringLiteral("removed"), removed},   {QStringLiteral("html"), html},
            {QStringLiteral("keepTrail"), keepTrail},
            {QStringLiteral("shifts"), shiftList}};
}

PreviewBlockPatcher::PreviewBlockPatcher(QString owner) : m_owner(std::move(owner)) {}

QString PreviewBlockPatcher::token() const
{
    return m_owner + u':' + QString::number(m_version);
}

// An older token no longer matches once next has run, so a late answer from the page cannot vouch
// for newer content.
void PreviewBlockPatcher::confirm(const QString& token)
{
    if (token == this->token())
        m_confirmed = true;
}

void PreviewBlockPatcher::forget()
{
    m_confirmed = false;
}

// Compares against the stored fragment first and replaces it at the end, since the old blocks are
// slices of m_html.
std::optional<PreviewPatch> PreviewBlockPatcher::next(const QString& html)
{
    std::optional<QList<PreviewBlock>> blocks = splitPreviewBlocks(html);
    std::optional<PreviewPatch> patch;
    if (blocks && m_blocks && m_confirmed) {
        const QList<PreviewBlock>& was = *m_blocks;
        const QList<PreviewBlock>& now = *blocks;
        const qsizetype shortest = std::min(was.size(), now.size());
        QList<qint64> headShifts;
        qint64 d = 0;
        while (headShifts.size() < shortest &&
               samePreviewBlock(m_html, was.at(headShifts.size()), html, now.at(headShifts.size()), &d))
            headShifts.append(d);
        const qsizetype head = headShifts.size();
        QList<qint64> tailShifts; // from the last block backwards
        // Limiting the tail to shortest - head keeps a block from being counted at both ends. With
        // 5 old and 6 new blocks, a head of 2 and a tail of 3, nothing is removed and one block is
        // inserted at index 2.
        while (tailShifts.size() < shortest - head &&
               samePreviewBlock(m_html, was.at(was.size() - 1 - tailShifts.size()), html,
                                now.at(now.size() - 1 - tailShifts.size()), &d))
            tailShifts.append(d);
        const qsizetype tail = tailShifts.size();

        PreviewPatch made;
        // Taken before the version is raised, so base names the old content and the token set
        // below names the new.
        made.base = token();
        made.oldCount = int(was.size());
        made.from = int(head);
        made.removed = int(was.size() - head - tail);
        made.inserted = int(now.size() - head - tail);
        if (made.inserted > 0) {
            const qsizetype begin = now.at(head).begin;
            made.html = html.mid(begin, now.at(head + made.inserted - 1).end - begin);
            if (made.removed > 0) {
                const PreviewBlock& last = was.at(head + made.removed - 1);
                const QStringView oldTrail = trailingSpace(QStringView(m_html).sliced(last.begin, last.end - last.begin));
                const QStringView newTrail = trailingSpace(made.html);
                // With equal whitespace after the old and new ranges, the page can keep its own
                // and the HTML is sent without it. A pure insertion has no old whitespace to reuse
                // and keeps its own.
                if (oldTrail == newTrail) {
                    made.keepTrail = true;
                    made.html.chop(newTrail.size());
                }
            }
        }
        // Joins neighbouring blocks with equal shifts into one run: indexes 3, 4 and 5 all moved
        // by 4 become {3, 3, 4}. Unmoved blocks are left out and so end a run.
        const auto addShift = [&made](int at, qint64 delta) {
            if (delta == 0)
                return;
            if (!made.shifts.isEmpty()) {
                PreviewPatch::Shift& last = made.shifts.last();
                if (last.delta == delta && last.at + last.count == at) {
                    ++last.count;
                    return;
                }
            }
            made.shifts.append({at, 1, delta});
        };
        for (qsizetype k = 0; k < head; ++k)
            addShift(int(k), headShifts.at(k));
        // The tail was collected from the end, so counting k down visits the new indexes in rising
        // order, which the joining in addShift relies on.
        for (qsizetype k = tail - 1; k >= 0; --k)
            addShift(int(now.size() - 1 - k), tailShifts.at(k));
        patch = std::move(made);
    }
    ++m_version;
    if (patch)
        patch->token = token();
    m_html = html;
    m_blocks = std::move(blocks);
    // The page has yet to show this fragment; until confirm is called, a further call returns no
    // patch.
    m_confirmed = false;
    return patch;
}

} // namespace mirt::preview

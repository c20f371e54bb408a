/*
 * Wraps a plain text editor so that it behaves like a single-line query field that grows in
 * height. Each change of the document first passes through the limits on line breaks and length
 * and then through a new height measurement. Look changes and resizes end in the same measurement,
 * because font, margins and width all affect the wrapping. One flag, m_enforcing, keeps both the
 * text correction and the restyling from entering themselves through the signals and events they
 * cause.
 */
#include "notes/note_list_search_field.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

namespace mirt::notes {

namespace {

constexpr int kIconArea = 28;
constexpr int kClearArea = 26;
constexpr int kPaddingV = 5;

QString withoutLineBreaks(QString text)
{
    // The pair goes first so that it becomes one space; handled as single characters, "a\r\nb"
    // would end up with two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator),
                            QChar(QChar::ParagraphSeparator)}) {
        text.replace(breakChar, QLatin1Char(' '));
    }
    return text;
}

// A magnifier: a ring and its handle.
void paintSearchIcon(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double w = rect.width();
    const QRectF ring(rect.left() + w * 0.12, rect.top() + w * 0.12, w * 0.56, w * 0.56);
    painter.drawEllipse(ring);
    painter.drawLine(QPointF(rect.left() + w * 0.62, rect.top() + w * 0.62),
                     QPointF(rect.right() - w * 0.1, rect.bottom() - w * 0.1));
    painter.restore();
}

} // namespace

NoteListSearchField::NoteListSearchField(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("note-list-search-field"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next widget instead of inserting a tab into the query.
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);

    m_icon = new QLabel(this);
    // Clicks on the icon reach the field underneath.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("note-list-search-clear"));
    m_clear->setCursor(Qt::ArrowCursor);
    // Clicking the button leaves the focus in the field, so the click causes no focusChanged
    // signal.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setAutoRaise(true);
    m_clear->hide();
    // The button only asks; the text stays until whoever handles the signal changes it.
    connect(m_clear, &QToolButton::clicked, this, &NoteListSearchField::clearRequested);

    // The limits come before the measurement, so the final height belongs to the corrected text. A
    // correction raises this signal again from inside enforceLimits, which then returns at once.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        enforceLimits();
        updateHeight();
    });
    // The placeholder is a localized string, so a language change has to set it again.
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, &NoteListSearchField::applyLook);
    applyLook();
}

void NoteListSearchField::applyLook()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    setFont(theme.fontOfSize(13));
    setPlaceholderText(platform::localized("Search notes...", "搜索笔记..."));
    m_clear->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, theme.scheme.onSurfaceVariant,
                                            14));
    // 32 device pixels at a ratio of 2 give a 16 px icon that stays sharp on high-density screens.
    QPixmap icon(16 * 2, 16 * 2);
    icon.setDevicePixelRatio(2);
    icon.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&icon);
        paintSearchIcon(painter, QRectF(0, 0, 16, 16), theme.scheme.onSurfaceVariant);
    }
    m_icon->setPixmap(icon);
    setViewportMargins(kIconArea, kPaddingV, kClearArea, kPaddingV);
    setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px;"
                                 " padding: 0; background: transparent; color: %2; }"
                                 "QPlainTextEdit:focus { border-color: %3; }")
                      .arg(theme.scheme.outlineVariant.name(), theme.scheme.onSurface.name(),
                           theme.scheme.primary.name()));
    updateHeight();
}

void NoteListSearchField::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        // Themes follow the window the field lives in.
        if (!m_enforcing) {
            // applyLook sets a font and a style sheet, which can raise another palette change; the
            // flag stops the repeat.
            m_enforcing = true;
            applyLook();
            m_enforcing = false;
        }
    }
}

void NoteListSearchField::setText(const QString& text)
{
    setPlainText(text);
    // The limits have already run inside setPlainText, so the end found here is that of the
    // corrected text.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void NoteListSearchField::setClearButtonVisible(bool visible)
{
    m_clear->setVisible(visible);
}

bool NoteListSearchField::isClearButtonVisible() const
{
    // Asks for the button's own hidden state: isVisible() would also be false while the field or
    // its window is not shown.
    return !m_clear->isHidden();
}

void NoteListSearchField::enforceLimits()
{
    if (m_enforcing) {
        return;
    }
    const QString text = toPlainText();
    QString fixed = withoutLineBreaks(text);
    if (fixed.size() > kMaxLength) {
        // Never split a surrogate pair at the cut.
        qsizetype cut = kMaxLength;
        // With a pair at indexes 49 and 50, the cut moves from 50 back to 49 and the whole pair is
        // dropped.
        if (fixed.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        fixed.truncate(cut);
    }
    // Leaves valid text untouched, because setPlainText would reset the caret and the undo history
    // on every keystroke.
    if (fixed == text) {
        return;
    }
    m_enforcing = true;
    // Read before the replacement, which moves the caret to the start, and limited to the shorter
    // text.
    const int caret =
        std::clamp(textCursor().position(), 0, static_cast<int>(fixed.size()));
    setPlainText(fixed);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(caret, static_cast<int>(toPlainText().size())));
    setTextCursor(cursor);
    m_enforcing = false;
}

int NoteListSearchField::contentHeight() const
{
    const QFontMetrics metrics(font());
    int lines = 0;
    // Counts wrapped lines, not paragraphs. A block that has not been laid out yet reports none
    // and counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    }
    lines = std::max(1, lines);
    // With a line spacing of 17 and the document margin of 2, one line needs 17 + 4 + 2 = 23 px
    // and two need 40.
    const int text = lines * metrics.lineSpacing() +
                     2 * static_cast<int>(std::ceil(document()->documentMargin())) + 2;
    // The frame, the style's padding and the margins around the viewport, as laid out now.
    const int chrome = viewport()->height() > 0 && height() > viewport()->height()
                           ? height() - viewport()->height()
                           : 2 * kPaddingV + 2 * frameWidth() + 4;
    return text + chrome;
}

void NoteListSearchField::updateHeight()
{
    const int height = std::max(contentHeight(), 32);
    // Setting a height triggers resizeEvent, which calls this again; stopping at an unchanged
    // height ends that loop.
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize NoteListSearchField::sizeHint() const
{
    return {200, std::max(contentHeight(), 32)};
}

QSize NoteListSearchField::minimumSizeHint() const
{
    return {80, std::max(contentHeight(), 32)};
}

void NoteListSearchField::keyPressEvent(QKeyEvent* event)
{
    // The handler comes before the Enter check, so it can act on Enter; if it declines, the key
    // still does not reach the editor.
    if (m_keyHandler && m_keyHandler(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A search is one line of text, however it wraps.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NoteListSearchField::insertFromMimeData(const QMimeData* source)
{
    // Only text is taken from a paste or drop. Breaks are replaced before insertion, so the caret
    // ends up right after the inserted text, and the length is cut by enforceLimits.
    if (source && source->hasText()) {
        insertPlainText(withoutLineBreaks(source->text()));
    }
}

void NoteListSearchField::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void NoteListSearchField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

void NoteListSearchField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect frame = contentsRect();
    // The icon and the button are in no layout, so they are placed by hand in the margins reserved
    // around the viewport.
    m_icon->setGeometry(frame.left() + 8, frame.top() + kPaddingV + 3, 16, 16);
    m_clear->setGeometry(frame.right() - kClearArea + 2, frame.top() + (kPaddingV + 1),
                         kClearArea - 4, std::min(frame.height() - 2 * kPaddingV, 22));
    // A new width can change how the query wraps, and with it the height.
    updateHeight();
}


} // namespace mirt::notes

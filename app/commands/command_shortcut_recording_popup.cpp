/*
 * Turns key presses into a chord preview and emits a signal when the user confirms, cancels or
 * asks for the default. A press goes from event() to keyPressEvent() and, unless it is Escape or
 * Return, through the chord parser into updatePreview(). That keeps two values apart: the chord
 * pressed last, which is shown, and the last one that could be saved, which is what Return
 * confirms. Changes of the preview or the error end in restyle(), which brings the labels in line
 * with the members. Nothing is saved here; that is left to whoever handles the signals.
 */
#include "commands/command_shortcut_recording_popup.h"

#include "commands/chord_display.h"
#include "commands/chord_parser.h"
#include "platform/deferred.h"
#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirt::commands {

namespace {

constexpr int kRecordingPopupPadding = 16;
constexpr int kRecordingPopupRadius = 12;

QString colorText(QColor color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

CommandShortcutRecordingPopup::CommandShortcutRecordingPopup(bool canRestoreDefault,
                                                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shortcut-recording-popup"));
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);

    m_hint = new QLabel(platform::localized("Press the desired key combination, then press Enter.",
                                            "按下目标组合键，然后按 Enter 确认。"),
                        this);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);

    // A single space stands in for an empty preview; restyle() puts it back whenever there is no
    // chord to show.
    m_previewLabel = new QLabel(QStringLiteral(" "), this);
    m_previewLabel->setObjectName(QStringLiteral("shortcut-recording-preview"));
    m_previewLabel->setAlignment(Qt::AlignCenter);
    // Plain text, so that a chord containing a character such as "<" is never read as markup.
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setMinimumHeight(40);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("shortcut-recording-error"));
    m_errorLabel->setWordWrap(true);
    // Hidden labels take no room in the layout; restyle() shows this one when there is an error.
    m_errorLabel->hide();

    // The buttons never take the focus: every key press belongs to the recording.
    m_restore = new QPushButton(platform::localized("Restore default", "恢复默认"), this);
    m_restore->setObjectName(QStringLiteral("shortcut-recording-restore"));
    m_restore->setEnabled(canRestoreDefault);
    m_restore->setFocusPolicy(Qt::NoFocus);
    m_cancel = new QPushButton(platform::localized("Cancel", "取消"), this);
    m_cancel->setObjectName(QStringLiteral("shortcut-recording-cancel"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    connect(m_restore, &QPushButton::clicked, this,
            &CommandShortcutRecordingPopup::restoreDefaultRequested);
    connect(m_cancel, &QPushButton::clicked, this, &CommandShortcutRecordingPopup::cancelled);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Equal stretches on both sides keep the buttons centred.
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kRecordingPopupPadding, kRecordingPopupPadding,
                               kRecordingPopupPadding, kRecordingPopupPadding);
    column->setSpacing(10);
    column->addWidget(m_hint);
    column->addWidget(m_previewLabel);
    column->addWidget(m_errorLabel);
    column->addLayout(buttons);

    // Needs the hint, preview and error labels, so it comes after they are created.
    restyle();
    setFocus(Qt::OtherFocusReason);
}

// Surrounding blanks do not count: the trimmed text is what gets parsed, and updatePreview()
// stores the trimmed text as well.
bool CommandShortcutRecordingPopup::isChordSavable(const std::optional<QString>& chord)
{
    if (!chord || chord->trimmed().isEmpty())
        return false;
    return ChordParser::tryParse(chord->trimmed()).has_value();
}

bool CommandShortcutRecordingPopup::event(QEvent* event)
{
    switch (event->type()) {
    // Qt sends this event before it looks for a matching shortcut; accepting it makes the key
    // arrive as an ordinary press.
    case QEvent::ShortcutOverride:
        // No application shortcut may take a key meant for the recording.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Straight to the recording: Tab must not move the focus away.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void CommandShortcutRecordingPopup::keyPressEvent(QKeyEvent* event)
{
    // Accepted before the early returns, so that repeats and the closing keys do not bubble up to
    // the parent either.
    event->accept();
    // A held Return thus confirms once, not over and over.
    if (event->isAutoRepeat())
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
        emit cancelled();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirmIfValid();
        return;
    default:
        break;
    }
    // A key that yields no chord text leaves the preview and a shown error as they are.
    if (const std::optional<QString> text = ChordParser::chordFromKeyDownEvent(*event))
        updatePreview(*text);
}

void CommandShortcutRecordingPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // Again once it is on screen, after whatever the opening did with the focus.
    platform::defer(this, [this] { setFocus(Qt::OtherFocusReason); });
}

// Records a press and shows it. After Ctrl+K and then Ctrl alone, the pending chord and the
// preview are the bare Ctrl, while the recorded chord is still Ctrl+K, because only a savable
// chord replaces it.
void CommandShortcutRecordingPopup::updatePreview(const QString& text)
{
    m_error.reset();
    m_pending = text;
    // When confirmIfValid() calls, the argument refers to the recorded chord itself; that is
    // already trimmed, so assigning it here leaves the argument's text unchanged for the preview
    // below.
    if (isChordSavable(m_pending))
        m_recorded = m_pending->trimmed();
    m_preview = ChordDisplay::formatChord(text);
    restyle();
}

// The recorded chord was checked when it was stored, so its presence is enough here.
void CommandShortcutRecordingPopup::confirmIfValid()
{
    if (!m_recorded) {
        showInvalidChordError();
        return;
    }
    // Brings the preview back to the chord being confirmed. If that chord is then refused and the
    // popup stays, the user sees the one that was meant and not a lone modifier.
    if (m_pending != m_recorded)
        updatePreview(*m_recorded);
    // Last, because the handler may close the recording and delete this popup with the overlay.
    emit confirmed(*m_recorded);
}

// The message stays until the next chord press, when updatePreview() clears it.
void CommandShortcutRecordingPopup::showInvalidChordError()
{
    m_error = platform::localized(
        "Enter a complete key combination (modifier keys only are not enough).",
        "请先录入完整的组合键（仅有修饰键不够）。");
    restyle();
}

void CommandShortcutRecordingPopup::restyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parentWidget() ? parentWidget() : this);
    const auto& scheme = theme.scheme;
    m_hint->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(colorText(scheme.onSurfaceVariant)));
    m_previewLabel->setText(m_preview.isEmpty() ? QStringLiteral(" ") : m_preview);
    if (m_error) {
        QColor fill = scheme.errorContainer;
        // A quarter of full opacity, so the error colour only tints the preview box.
        fill.setAlphaF(0.25F);
        m_previewLabel->setStyleSheet(
            QStringLiteral("QLabel { border: 1.5px solid %1; border-radius: 8px; background: %2; "
                           "color: %3; font-size: 16px; font-weight: 500; padding: 6px; }")
                .arg(colorText(scheme.error), colorText(fill), colorText(scheme.onErrorContainer)));
        m_errorLabel->setText(*m_error);
        m_errorLabel->setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px;").arg(colorText(scheme.error)));
        m_errorLabel->show();
    } else {
        m_previewLabel->setStyleSheet(
            QStringLiteral("QLabel { border: 1.5px solid %1; border-radius: 8px; background: %2; "
                           "color: %3; font-size: 16px; font-weight: 500; padding: 6px; }")
                .arg(colorText(scheme.primary), colorText(scheme.surface),
                     colorText(scheme.onSurface)));
        m_errorLabel->clear();
        m_errorLabel->hide();
    }
    // The error line changes the height the content needs; the width is fixed.
    adjustSize();
}

void CommandShortcutRecordingPopup::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Themes without the raised surface colour fall back to the plain one.
    const QColor surface = theme.scheme.surfaceContainerHigh.isValid()
                               ? theme.scheme.surfaceContainerHigh
                               : theme.scheme.surface;
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.setBrush(surface);
    // The half-pixel inset centres the one-pixel outline on the edge pixels: across a width of 300
    // it runs from 0.5 to 299.5, so it is neither cut off nor smeared over two pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRecordingPopupRadius,
                            kRecordingPopupRadius);
}

} // namespace mirt::commands

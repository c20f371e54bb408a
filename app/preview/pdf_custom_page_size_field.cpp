/*
 * Provides an input for a length in millimetres, pairing a digits-only line edit with keyboard
 * stepping. Typing and the arrow keys both report through edited(), while setText() changes the
 * text silently, so an owner can fill the field without being notified of its own change.
 */
#include "preview/pdf_custom_page_size_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace mirt::preview {

PdfCustomPageSizeField::PdfCustomPageSizeField(const QString& label, int maxMm, QWidget* parent)
    : QWidget(parent), m_maxMm(maxMm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(label, this);
    column->addWidget(m_label);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_edit = new QLineEdit(this);
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    row->addWidget(new QLabel(QStringLiteral("mm"), this));
    column->addLayout(row);
    // textEdited fires for the user's typing but not for a programmatic setText(), so
    // eventFilter() has to emit edited itself after a step.
    connect(m_edit, &QLineEdit::textEdited, this, &PdfCustomPageSizeField::edited);
}

QString PdfCustomPageSizeField::text() const
{
    return m_edit->text();
}

void PdfCustomPageSizeField::setText(const QString& text)
{
    m_edit->setText(text);
}

std::optional<int> PdfCustomPageSizeField::value() const
{
    bool ok = false;
    // Digits that overflow an int fail here too and give none.
    const int n = m_edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool PdfCustomPageSizeField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) {
        return QWidget::eventFilter(watched, event);
    }
    const int step = (key->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    const int base = value().value_or(kMinMm);
    // The clamp also pulls in a typed number below the range: from 5, Up gives 6, which becomes
    // 80; from 85, Shift+Down gives 75, which becomes 80.
    const int result = std::clamp(base + (key->key() == Qt::Key_Up ? step : -step), kMinMm, m_maxMm);
    if (result != base) {
        m_edit->setText(QString::number(result));
        m_edit->setCursorPosition(m_edit->text().size());
        emit edited(m_edit->text());
    }
    // Consumed at a limit as well, so the line edit does not handle these keys itself.
    return true;
}

} // namespace mirt::preview

/*
 * Lets the user type a space name and shows what is wrong with it in a label below. Each user edit
 * passes through the input limit first, and m_accepted keeps the last text let through so that the
 * next edit can be compared with it. The name rule runs when the owner calls validate(); typing
 * itself brings up no message, it only takes one away.
 */
#include "spaces/space_name_field.h"

#include "platform/localized_text.h"
#include "spaces/space_name_rule.h"
#include "ui_kit/app_theme_notifier.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace mirt::spaces {

SpaceNameField::SpaceNameField(const QString& initialText, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("SpaceNameField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_edit->setObjectName(QStringLiteral("SpaceNameEdit"));
    m_edit->setPlaceholderText(platform::localized("Enter space name", "请输入空间名称"));
    m_accepted = SpaceNameRule::leftCharacters(initialText, SpaceNameRule::kInputLimit);
    m_edit->setText(m_accepted);
    column->addWidget(m_edit);
    m_error->setObjectName(QStringLiteral("SpaceNameError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    m_error->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.error);
    m_error->setPalette(palette);
    m_error->hide();
    column->addWidget(m_error);
    // Focus given to this widget goes to the line edit, so an owner need not reach inside for it.
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, &SpaceNameField::onEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, &SpaceNameField::submitted);
}

QString SpaceNameField::text() const
{
    return m_edit->text();
}

void SpaceNameField::setMessage(const std::optional<QString>& message)
{
    m_message = message;
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    m_edit->setProperty("error", message.has_value());
    // A style sheet rule on the "error" property is matched when the widget is polished, so
    // without this the changed property would not show.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

std::optional<QString> SpaceNameField::validate()
{
    if (const std::optional<QString> problem = SpaceNameRule::validateName(text())) {
        setMessage(problem);
        return std::nullopt;
    }
    setMessage(std::nullopt);
    return SpaceNameRule::trimmed(text());
}

void SpaceNameField::onEdited(const QString& text)
{
    const QString limited = SpaceNameRule::limitEdit(m_accepted, text);
    if (limited != text) {
        // Keep the caret where the edit left it, within the text that stayed.
        const int caret = std::min(m_edit->cursorPosition(), int(limited.size()));
        // setText puts the caret at the end, so its position is read before and restored after. It
        // does not emit textEdited, so onEdited is not entered again.
        m_edit->setText(limited);
        m_edit->setCursorPosition(caret);
    }
    const bool changed = limited != m_accepted;
    m_accepted = limited;
    // A character refused by a full field leaves m_accepted as it was, and the message then stays.
    if (changed && m_message)
        setMessage(std::nullopt);
}

} // namespace mirt::spaces

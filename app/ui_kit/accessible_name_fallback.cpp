#include "ui_kit/accessible_name_fallback.h"

#include "platform/localized_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

// The name last derived for a widget: while its accessible name still equals it, the name is
// ours to follow.
constexpr const char* kDerivedName = "_mirt_derivedAccessibleName";

QString placeholderOf(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->placeholderText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->placeholderText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return rich->placeholderText();
    return {};
}

bool isTextField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr;
}

// Qt names a widget after a label whose buddy it is, as long as both share a parent.
bool hasBuddyLabel(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr)
        return false;
    const auto labels = parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    return std::any_of(labels.begin(), labels.end(), [widget](const QLabel* label) {
        return label->buddy() == widget && !label->text().isEmpty();
    });
}

} // namespace

AccessibleNameFallback::AccessibleNameFallback(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    // Texts are set again by their widgets on a language change; the names follow once all
    // of them have run.
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { refreshDerivedNames(); }); });
}

void AccessibleNameFallback::install()
{
    static QPointer<AccessibleNameFallback> installed;
    if (installed == nullptr && qApp != nullptr)
        installed = new AccessibleNameFallback(qApp);
}

QString AccessibleNameFallback::sourceText(const QWidget* widget)
{
    if (widget == nullptr || qobject_cast<const QLabel*>(widget) != nullptr)
        return {};
    if (isTextField(widget)) {
        if (hasBuddyLabel(widget))
            return {};
        const QString placeholder = placeholderOf(widget).trimmed();
        return placeholder.isEmpty() ? widget->toolTip() : placeholder;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text().isEmpty() ? button->toolTip() : QString();
    // Other controls the keyboard reaches (rows, custom buttons) read as their tool tip.
    return (widget->focusPolicy() & Qt::TabFocus) ? widget->toolTip() : QString();
}

void AccessibleNameFallback::refresh(QWidget* widget)
{
    const QString source = sourceText(widget).trimmed();
    const QString current = widget->accessibleName();
    const QVariant derived = widget->property(kDerivedName);
    // A name equal to its source (a builder copying the tool tip) is followed like our own.
    const bool ours = current.isEmpty() || current == source ||
                      (derived.isValid() && current == derived.toString());
    if (!ours)
        return;
    if (current != source)
        widget->setAccessibleName(source);
    if (!source.isEmpty() || derived.isValid())
        widget->setProperty(kDerivedName, source);
}

void AccessibleNameFallback::refreshDerivedNames()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->property(kDerivedName).isValid())
            refresh(widget);
}

bool AccessibleNameFallback::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTipChange:
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::FocusIn:
        if (watched->isWidgetType())
            refresh(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    return false;
}

} // namespace mirt::ui_kit

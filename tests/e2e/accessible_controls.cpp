/*
 * Walks Qt's accessibility tree depth first and collects a line of text for each fault. The state
 * an interface reports is compared with the real visibility of its widget, and a showing, enabled
 * control must have a name. Visibility passes down from parent to child, and a branch that is not
 * showing is left once its top has been checked. One set of visited objects serves a whole walk
 * from one root.
 */
#include "accessible_controls.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

namespace {

// Roles a reader announces as something to operate: each needs a name.
bool isControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::Table:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Item views list their cells as children: the first rows stand for the rest.
constexpr int kItemsChecked = 40;

// Builds the text that identifies an interface in a fault: its class and up to three object names,
// outermost first, skipping unnamed ancestors. An item with no object of its own is described
// through its parent, recursively.
QString describe(QAccessibleInterface* iface)
{
    QString where = QString::number(int(iface->role()), 16);
    if (QObject* object = iface->object()) {
        where = QString::fromLatin1(object->metaObject()->className());
        QStringList names;
        for (QObject* up = object; up != nullptr && names.size() < 3; up = up->parent())
            if (!up->objectName().isEmpty())
                names.prepend(up->objectName());
        if (!names.isEmpty())
            where += QLatin1Char(' ') + names.join(QLatin1Char('/'));
    } else if (QAccessibleInterface* parent = iface->parent()) {
        where = QStringLiteral("item of ") + describe(parent);
    }
    const QString description = iface->text(QAccessible::Description);
    if (!description.isEmpty())
        where += QStringLiteral(" (description \"%1\")").arg(description);
    return QStringLiteral("role 0x%1 %2").arg(int(iface->role()), 0, 16).arg(where);
}

// Interfaces without an object, such as cells, cannot be entered in `seen`, so the depth limit is
// what bounds a walk through them.
void walk(QAccessibleInterface* iface, bool parentShowing, int depth, QSet<QObject*>& seen,
          QStringList& faults)
{
    if (iface == nullptr || !iface->isValid() || depth > 80)
        return;
    QObject* object = iface->object();
    if (object != nullptr) {
        if (seen.contains(object))
            return;
        seen.insert(object);
    }
    const QAccessible::State state = iface->state();
    const bool reportedShowing = !state.invisible && !state.offscreen;
    auto* widget = qobject_cast<QWidget*>(object);
    bool showing = parentShowing && reportedShowing;
    if (widget != nullptr) {
        const bool visible = widget->isVisible();
        if (visible && !reportedShowing)
            faults.append(describe(iface) + QStringLiteral(": visible, not reported as showing"));
        // Being reported offscreen is not enough here: a hidden widget has to carry the invisible
        // state.
        if (!visible && !state.invisible)
            faults.append(describe(iface) + QStringLiteral(": hidden, reported as visible"));
        // For a widget the real visibility replaces the reported one, so a wrongly reported widget
        // still has its name and children checked.
        showing = visible;
    }
    // A scroll area that takes the keys for its content is a pane, not a control.
    const bool pane = qobject_cast<QScrollArea*>(widget) != nullptr;
    // The pane exception covers only the focus test; a control role still makes the object
    // reachable. A widget that takes focus by click alone does not pass the TabFocus test.
    const bool reachable =
        (widget != nullptr && !pane && (widget->focusPolicy() & Qt::TabFocus) && state.focusable) ||
        isControlRole(iface->role());
    if (showing && reachable && !state.disabled &&
        iface->text(QAccessible::Name).trimmed().isEmpty())
        faults.append(describe(iface) + QStringLiteral(": no name"));
    if (!showing)
        return;
    const bool itemView = iface->role() == QAccessible::List ||
                          iface->role() == QAccessible::Tree || iface->role() == QAccessible::Table;
    // A list of 500 items has its first 40 children walked; other roles are walked in full.
    const int count = itemView ? std::min(iface->childCount(), kItemsChecked) : iface->childCount();
    for (int i = 0; i < count; ++i)
        walk(iface->child(i), showing, depth + 1, seen, faults);
}

} // namespace

QStringList accessibilityFaults(QWidget* root)
{
    QStringList faults;
    QSet<QObject*> seen;
    walk(QAccessible::queryAccessibleInterface(root), true, 0, seen, faults);
    // Two unnamed controls with the same description merge into one line, so the number of lines
    // can be lower than the number of controls.
    faults.removeDuplicates();
    return faults;
}

QStringList accessibilityFaults()
{
    QStringList faults;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            faults += accessibilityFaults(top);
    // Each window was walked with its own visited set, so equal lines can come from different
    // windows.
    faults.removeDuplicates();
    return faults;
}

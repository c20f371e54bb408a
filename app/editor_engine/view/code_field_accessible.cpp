/*
 * Describes a code field to assistive technology through a factory that Qt calls when it needs an
 * interface for an object. The answers are read from the live field at each request, so no copy of
 * its state can go stale.
 */
#include "editor_engine/view/code_field_accessible.h"

#include "editor_engine/view/code_field.h"

namespace mirt::engine {

namespace {

// The field declares no meta-object of its own: Qt asks by its base's name.
QAccessibleInterface* codeFieldAccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    // Other scroll areas can arrive under the same class name, so the cast picks out the code
    // fields; null leaves the object to Qt's other factories.
    auto* field = dynamic_cast<CodeField*>(object);
    return field != nullptr ? new CodeFieldAccessible(field) : nullptr;
}

} // namespace

CodeFieldAccessible::CodeFieldAccessible(CodeField* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{}

CodeField* CodeFieldAccessible::field() const
{
    // The constructor accepts only a CodeField, which makes the unchecked cast valid.
    return static_cast<CodeField*>(widget());
}

QString CodeFieldAccessible::text(QAccessible::Text kind) const
{
    const QString own = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && own.isEmpty())
        return field()->renderer().hint();
    return own;
}

QAccessible::State CodeFieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.editable = !field()->readOnly();
    state.readOnly = field()->readOnly();
    return state;
}

void CodeFieldAccessible::installFactory()
{
    // Each field's constructor calls this; the static's initialiser runs once, so the factory is
    // not registered again.
    static const bool installed = [] {
        QAccessible::installFactory(&codeFieldAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace mirt::engine

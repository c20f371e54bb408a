/*
 * Assembles the name dialog and runs it as a task that yields the entered name. The name travels
 * beside the answer: submitting stores it in a dialog property, and the handler of the finished
 * signal copies it out for the waiting coroutine.
 */
#include "spaces/create_space_dialog.h"

#include "platform/localized_text.h"
#include "spaces/space_name_field.h"
#include "ui_kit/app_alert_dialog.h"

#include <QLineEdit>
#include <QPointer>

namespace mirt::spaces {

ui_kit::AppAlertDialog* CreateSpaceDialog::build()
{
    using platform::localized;
    auto* dialog = new ui_kit::AppAlertDialog();
    dialog->setObjectName(QStringLiteral("CreateSpaceDialog"));
    dialog->setTitle(localized("New Space", "新建空间"));
    auto* field = new SpaceNameField();
    dialog->setContent(field);
    dialog->addAction(
        {QStringLiteral("cancel"), localized("Cancel", "取消"), ui_kit::AppAlertActionStyle::text});
    const QString save = QString::fromLatin1(kSaveAction);
    dialog->addAction(
        {save, localized("Save", "保存"), ui_kit::AppAlertActionStyle::filled, false});
    // Shared by the Save button and the field's own submit signal, so both apply the same check.
    // When validate gives none, done is not called and the dialog stays open.
    auto submit = [dialog, field] {
        if (const std::optional<QString> name = field->validate()) {
            // Set before done, since the finished handler in show reads this property.
            dialog->setProperty("spaceName", *name);
            dialog->done(QString::fromLatin1(kSaveAction));
        }
    };
    QObject::connect(dialog, &ui_kit::AppAlertDialog::actionTriggered, field,
                     [submit, save](const QString& id) {
                         if (id == save)
                             submit();
                     });
    QObject::connect(field, &SpaceNameField::submitted, dialog, submit);
    return dialog;
}

QCoro::Task<std::optional<QString>> CreateSpaceDialog::show(QWidget* context)
{
    if (context == nullptr)
        co_return std::nullopt;
    ui_kit::AppAlertDialog* dialog = build();
    QPointer<ui_kit::AppAlertDialog> guard(dialog);
    // The name is read when the answer comes, before the dialog is deleted.
    auto name = std::make_shared<QString>();
    // The handler and the coroutine share ownership of the string, so it outlives the dialog and
    // can be read after the wait.
    QObject::connect(
        dialog, &ui_kit::AppAlertDialog::finished, dialog,
        [dialog, name](const QString&) { *name = dialog->property("spaceName").toString(); });
    const QString answer = co_await dialog->exec(context);
    // Without a successful submit the property is unset and reads as an empty text, so the name is
    // tested as well as the answer.
    if (answer != QLatin1String(kSaveAction) || name->isEmpty())
        co_return std::nullopt;
    co_return *name;
}

} // namespace mirt::spaces

/*
 * Builds the add-field dialog around the picker held by the controller and waits in a coroutine
 * until the dialog closes. The picker is opened first, because the widgets and the titles are
 * derived from it. From then on the controller's changed signal drives refresh, which rewrites the
 * title, path, button state and submit handler. The Add button and the body's submit both end in
 * confirm, and a leftover picker is closed at the end.
 */
#include "properties/json_add_field_dialog.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "properties/json_add_field_titles.h"
#include "properties/json_editor_theme.h"
#include "properties/json_field_picker_body.h"
#include "properties/json_tree_controller.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_style.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcJsonAddFieldDialog, "mirt.properties.add_field")

namespace mirt::properties {

// parentId is taken by value because the coroutine still compares it after the dialog has closed,
// when a caller's string could be gone.
QCoro::Task<void> JsonAddFieldDialog::show(QWidget* context, JsonTreeController* controller, int depth,
                                           QString parentId)
{
    // The controller can be destroyed while the coroutine is suspended, so every later use checks
    // this guard first.
    const QPointer<JsonTreeController> guard(controller);
    if (!guard) {
        co_return;
    }
    // Exceptions are logged rather than passed on, so the picker cleanup below runs after a
    // failure too. JsonAddFieldRow drops the returned task and would not see them.
    try {
        guard->openPicker(parentId, depth);
        const bool showKeyInput = guard->pickerShowKeyInput();

        auto* dialog = new ui_kit::AppAlertDialog;
        dialog->setObjectName(QStringLiteral("json_add_field_dialog"));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const JsonEditorTheme theme(context);
        auto* subtitle = new QLabel(content);
        subtitle->setObjectName(QStringLiteral("json_add_field_subtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setFont(theme.monoFont());
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(theme.secondaryTextColor())));
        column->addWidget(subtitle);
        column->addSpacing(static_cast<int>(8 * theme.scale()));
        auto* body = new JsonFieldPickerBody(guard, showKeyInput, {}, content);
        column->addWidget(body);
        dialog->setContent(content);
        dialog->addAction({QString::fromLatin1(kCancelActionId), platform::localized("Cancel", "取消"),
                           ui_kit::AppAlertActionStyle::text, true});
        QPushButton* add = dialog->addAction({QString::fromLatin1(kAddActionId), platform::localized("Add", "添加"),
                                              ui_kit::AppAlertActionStyle::filled, false});

        const QPointer<ui_kit::AppAlertDialog> dialogGuard(dialog);
        const auto canConfirm = [guard, showKeyInput] { return guard && guard->canConfirmPicker(showKeyInput); };
        const auto confirm = [guard, dialogGuard, showKeyInput, canConfirm] {
            if (!canConfirm()) {
                return;
            }
            // The dialog closes only when confirmAdd has left no picker behind. While the
            // controller still holds one, the dialog stays open and the user can go on editing.
            guard->confirmAdd(showKeyInput);
            if (guard && !guard->picker() && dialogGuard && dialogGuard->isOpen()) {
                dialogGuard->done(QString::fromLatin1(kAddActionId));
            }
        };
        const auto refresh = [guard, dialog, subtitle, add, body, parentId, canConfirm, confirm] {
            if (!guard || !guard->picker()) {
                return;
            }
            const JsonAddFieldTitles titles =
                JsonAddFieldTitles::resolve(*guard, platform::ActiveLocalization::instance().kind(), parentId);
            dialog->setTitle(titles.title);
            subtitle->setVisible(titles.subtitle.has_value());
            // The path is cut at twice the dialog's maximum width; the tooltip below carries it in
            // full.
            subtitle->setText(subtitle->fontMetrics().elidedText(titles.subtitle.value_or(QString()), Qt::ElideRight,
                                                                 2 * ui_kit::AppAlertDialog::kMaxWidth));
            dialog->setToolTip(titles.subtitle.value_or(QString()));
            const bool enabled = canConfirm();
            add->setEnabled(enabled);
            // An empty function takes the submit handler away while the picker cannot be
            // confirmed.
            body->setOnSubmit(enabled ? std::function<void()>(confirm) : std::function<void()>());
        };
        // Using the dialog as context object ends the connection with it, which matters because
        // refresh holds plain pointers to the dialog and its children.
        QObject::connect(guard.data(), &JsonTreeController::changed, dialog, refresh);
        QObject::connect(dialog, &ui_kit::AppAlertDialog::actionTriggered, dialog, [confirm](const QString& id) {
            if (id == QLatin1String(kAddActionId)) {
                confirm();
            }
        });
        // Fills in the texts and the button state once by hand, since openPicker ran before the
        // signal was connected.
        refresh();
        (void)co_await dialog->exec(context);
    } catch (...) {
        platform::Logging::logFailure(lcJsonAddFieldDialog(),
                                      QStringLiteral("Add field dialog failed:"),
                                      std::current_exception());
    }
    // After a successful add there is no picker left. The parent check spares a picker that was
    // meanwhile opened for another container.
    if (guard && guard->picker() && guard->picker()->parentId == parentId) {
        guard->closePicker();
    }
}

} // namespace mirt::properties

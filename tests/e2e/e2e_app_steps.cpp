#include "e2e_app_steps.h"

#include "e2e_driver.h"
#include "main_window.h"
#include "notes/note_list_model.h"
#include "notes/note_list_view.h"
#include "shell/home_navigation_drawer.h"

#include <QListView>
#include <algorithm>

void openProperties(E2eDriver& driver)
{
    const auto info = driver.visible<QWidget>(
        [](QWidget* w) { return w->objectName() == QLatin1String("NoteDetailProperties"); });
    if (info.isEmpty())
        driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    else
        driver.click(info.first());
}

bool navigationHidden(E2eDriver& driver)
{
    if (driver.variant().narrow()) {
        const auto drawers = driver.window().findChildren<mirt::shell::HomeNavigationDrawer*>();
        return std::none_of(drawers.begin(), drawers.end(), [](auto* d) {
            return d->isVisible() && d->isOpen() && d->progress() >= 1.0;
        });
    }
    return driver
        .visible<QWidget>([](QWidget* w) { return w->objectName() == QLatin1String("AppDirKey"); })
        .isEmpty();
}

QRect noteRowRect(E2eDriver& driver, int row)
{
    auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        if (list->model()->kindAt(i) == mirt::notes::NoteListModel::EntryKind::note && row-- == 0)
            return list->listView()->visualRect(list->model()->index(i));
    }
    throw E2eFailure("no such note row in the list");
}

void clickNoteRow(E2eDriver& driver, int row, Qt::KeyboardModifiers modifiers)
{
    const QRect rect = noteRowRect(driver, row);
    auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    driver.clickWith(list->listView()->viewport(), rect.center(), modifiers);
}

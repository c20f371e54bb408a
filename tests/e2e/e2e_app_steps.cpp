#include "e2e_app_steps.h"

#include "e2e_driver.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "notes/note_list_model.h"
#include "notes/note_list_view.h"
#include "shell/home_navigation_drawer.h"

#include <QBuffer>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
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

QListView* openCommandPalette(E2eDriver& driver)
{
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    driver.findByName(QStringLiteral("command-palette"));
    // The search field takes the keys a turn after the palette shows: a query typed before
    // is lost, and Return then runs the first command of the whole list.
    QWidget* field = driver.findByName(QStringLiteral("command-palette-search"));
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the palette's search field to take the keys"));
    return qobject_cast<QListView*>(driver.findByName(QStringLiteral("command-palette-list")));
}

void queryCommandPalette(E2eDriver& driver, const QString& query)
{
    driver.type(query);
    auto* field =
        qobject_cast<QLineEdit*>(driver.findByName(QStringLiteral("command-palette-search")));
    driver.waitFor([&] { return field && field->text() == query; },
                   QStringLiteral("the palette's query \"%1\"").arg(query));
}

mirt::engine::CodeField* newNote(E2eDriver& driver)
{
    driver.press(QKeySequence(QStringLiteral("Ctrl+N")));
    mirt::engine::CodeField* field = driver.editor();
    // The caret is the window's to give; another program may hold the activation meanwhile.
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the new note's caret"));
    return field;
}

QByteArray onePicture(const QColor& colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString oneLine(QString text)
{
    if (text.size() > 240)
        text = text.left(120) + QStringLiteral(" … ") + text.right(120);
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

QRect caretLineArea(mirt::engine::CodeField* field)
{
    const std::optional<QRectF> caret = field->caretRect(field->selection().extent());
    E2E_CHECK(caret.has_value(), "the caret is in view");
    QWidget* window = field->window();
    const QPoint corner = field->mapTo(window, QPoint(0, 0));
    const qreal scale = window->devicePixelRatioF();
    const QRect row(corner.x() + field->viewport()->x(), corner.y() + int(caret->top()) - 2,
                    field->viewport()->width(), int(caret->height()) * 4 + 4);
    return {int(row.x() * scale), int(row.y() * scale), int(row.width() * scale),
            int(row.height() * scale)};
}

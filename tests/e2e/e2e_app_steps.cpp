/*
 * Carries out gestures and measurements that scenarios share, built on the driver's find, press,
 * type and click calls. Keys go to whatever holds the focus at that moment, so the steps that open
 * the palette or a note wait until the right field has it. queryCommandPalette therefore belongs
 * after openCommandPalette, and warmUpAtThirdLine after a step that leaves the caret in the
 * editor. The /proc readers at the end keep no state and answer 0, an empty string or the calling
 * process alone when nothing can be read.
 */
#include "e2e_app_steps.h"

#include "e2e_driver.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "notes/note_list_model.h"
#include "notes/note_list_view.h"
#include "shell/home_navigation_drawer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <unistd.h>

void openProperties(E2eDriver& driver)
{
    // The window's width is not asked: a visible button of this name decides for the click, and
    // its absence for the chord.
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
        // A drawer still sliding counts as hidden: at progress 0.6 the test fails for it and the
        // answer is true. With no drawer at all the answer is true as well.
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
        // The && keeps row-- from running on headers. With header, note, note and row 1, the
        // header is passed over, the first note takes row from 1 to 0, and the second matches at
        // index 2.
        if (list->model()->kindAt(i) == mirt::notes::NoteListModel::EntryKind::note && row-- == 0)
            return list->listView()->visualRect(list->model()->index(i));
    }
    // Reached when the list has too few notes, and for a negative row, which only counts further
    // away from 0.
    throw E2eFailure("no such note row in the list");
}

void clickNoteRow(E2eDriver& driver, int row, Qt::KeyboardModifiers modifiers)
{
    const QRect rect = noteRowRect(driver, row);
    auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    // The rectangle is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list view around it.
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
    // The whole text must equal the query, so the field has to be empty beforehand. A field of
    // another type gives null, which ends in the timeout message instead of a crash.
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
    // RGB32 has no alpha channel, so a see-through colour comes out opaque.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString oneLine(QString text)
{
    // A text of 300 characters keeps its first and last 120. Line breaks are escaped after the cut
    // and each adds a character, so the result can be a little longer than 243.
    if (text.size() > 240)
        text = text.left(120) + QStringLiteral(" … ") + text.right(120);
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

void warmUpAtThirdLine(E2eDriver& driver)
{
    driver.press(QKeySequence(QStringLiteral("Ctrl+Home")));
    driver.press(Qt::Key_Down);
    driver.press(Qt::Key_Down);
    driver.press(Qt::Key_End);
    driver.type(QStringLiteral(" "));
}

QRect caretLineArea(mirt::engine::CodeField* field)
{
    const std::optional<QRectF> caret = field->caretRect(field->selection().extent());
    E2E_CHECK(caret.has_value(), "the caret is in view");
    QWidget* window = field->window();
    const QPoint corner = field->mapTo(window, QPoint(0, 0));
    const qreal scale = window->devicePixelRatioF();
    // With the caret's top at 100 and a height of 20, the area begins 98 below the field's corner
    // and is 84 high: four rows and a margin of 2 on either side.
    const QRect row(corner.x() + field->viewport()->x(), corner.y() + int(caret->top()) - 2,
                    field->viewport()->width(), int(caret->height()) * 4 + 4);
    return {int(row.x() * scale), int(row.y() * scale), int(row.width() * scale),
            int(row.height() * scale)};
}

// One "Key:   123 kB" line of a /proc file, in kB; 0 when absent.
qint64 procKilobytes(const QString& file, const QString& key)
{
    QFile proc(file);
    if (!proc.open(QIODevice::ReadOnly))
        return 0;
    // The multiline option lets ^ match at every line and not just at the start of the file. The
    // key goes into the pattern unescaped, so it must hold no special characters.
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(key),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(proc.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// This process and every process below it (the web engine's helpers), by parent id.
QList<qint64> processTree()
{
    QHash<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // A process may end between the listing and this read; it is then left out.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const QByteArray text = stat.readAll();
        // From "12 (a b) S 7 ..." this leaves "S 7 ...", so fields[1] is the parent, 7.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields[1].toLongLong());
    }
    // The list grows while it is walked, so children found are searched for their own children in
    // turn. The loop goes by index because append may move the storage. If 10 started 20 and 20
    // started 30, the result is 10, 20, 30.
    QList<qint64> tree{qint64(getpid())};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == tree[i])
                tree.append(it.key());
    return tree;
}

// The process's short name, as /proc/<pid>/comm gives it.
QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends the name with a line break, which trimmed() removes.
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

#pragma once

#include <QList>
#include <QRect>
#include <Qt>

class E2eDriver;
class QByteArray;
class QColor;
class QListView;
class QString;
namespace mirt::engine {
class CodeField;
}

// Steps of the real program that several scenarios take the same way.

// Opens the properties: beside the editor by their chord, on a narrow note page by its (i)
// button.
void openProperties(E2eDriver& driver);

// Whether the sidebar is out of sight: in a narrow window until its drawer is fully open.
bool navigationHidden(E2eDriver& driver);

// Where the `row`-th note of the note list (headers not counted) is drawn in its viewport.
QRect noteRowRect(E2eDriver& driver, int row);
// Clicks the `row`-th note of the note list (headers not counted), as a hand would.
void clickNoteRow(E2eDriver& driver, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Ctrl+Shift+P, then the palette's list once its search field takes the keys.
QListView* openCommandPalette(E2eDriver& driver);
// Types `query` into the open palette's search field and waits until the field shows it.
void queryCommandPalette(E2eDriver& driver, const QString& query);

// Ctrl+N, then the new note's editor once it holds the caret.
mirt::engine::CodeField* newNote(E2eDriver& driver);
// The caret's line across the editor's text area, with room for it to wrap onto three more
// rows, in the window's device pixels: what a key typed there changes on screen.
QRect caretLineArea(mirt::engine::CodeField* field);
// Puts the caret at the end of the open note's third line and types one space there: the first
// edit after a start or a paste costs more than the others, and timed typing leaves it out.
void warmUpAtThirdLine(E2eDriver& driver);

// A PNG picture of `width` x `height` pixels in one colour, as another program would copy it.
QByteArray onePicture(const QColor& colour, int width, int height);

// A text on one line and at most about 240 characters, for failure messages.
QString oneLine(QString text);

// One "Key:   123 kB" line of a /proc file, in kB; 0 when absent.
qint64 procKilobytes(const QString& file, const QString& key);
// This process and every process below it (the web engine's helpers), by parent id.
QList<qint64> processTree();
// The process's short name, as /proc/<pid>/comm gives it.
QString processName(qint64 pid);

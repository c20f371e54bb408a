#pragma once

#include <QRect>
#include <Qt>

class E2eDriver;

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

#pragma once
// What the typing benchmark asks of the X server, kept apart from Qt's headers (Xlib's macros
// clash with Qt's names).

#include <QRect>
#include <QStringList>

namespace mirt::bench {

struct TopLevel {
    unsigned long window = 0;
    long pid = 0; // of the process that shows it
};
// The largest viewable top-level window whose class (WM_CLASS) is `windowClass`, or none.
TopLevel topLevelOfClass(const char* windowClass);
// The window's own area, in its pixels.
QRect windowArea(unsigned long window);
// Gives the window the keyboard, then presses each chord ("Ctrl+Home", "Down", "space") through
// XTEST. False when the X server has no such key.
bool pressChords(unsigned long window, const QStringList& chords);

} // namespace mirt::bench

/*
 * Finds a program's window on the X server, measures it and sends it key presses, over plain Xlib.
 * A caller first looks the window up by class, then passes its id to the other two functions. Each
 * public function opens its own connection to the default display and closes it on return, so
 * nothing is kept between calls but the window id. A display that cannot be opened gives an empty
 * result or false.
 */
#include "window_typing_x.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

// Last, after Qt's headers; this file stays out of the unity batches.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace mirt::bench {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

long pidOf(Display* display, Window window)
{
    // True asks only for an atom that already exists; if there is none, no window can carry the
    // property and the pid stays 0.
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == 0)
        return 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands over format 32 items as C longs, even where a long has 64 bits, hence the
        // cast to unsigned long.
        if (format == 32 && items == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

} // namespace

TopLevel topLevelOfClass(const char* windowClass)
{
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return {};
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                   &count) == 0)
        return {};
    // Stays at window 0 when nothing matches, which runKate takes as a reason to poll again.
    TopLevel best;
    long bestSize = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display.get(), children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        XClassHint hint{};
        if (XGetClassHint(display.get(), children[i], &hint) == 0)
            continue;
        const bool matches = hint.res_class != nullptr &&
                             std::strcmp(hint.res_class, windowClass) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        const long size = long(attributes.width) * attributes.height;
        // A 800x600 window (480000) replaces a 200x100 one (20000) of the same class; on equal
        // sizes the earlier child stays.
        if (matches && size > bestSize) {
            best = {children[i], pidOf(display.get(), children[i])};
            bestSize = size;
        }
    }
    if (children != nullptr)
        XFree(children);
    return best;
}

QRect windowArea(unsigned long window)
{
    const DisplayHandle display(XOpenDisplay(nullptr));
    XWindowAttributes attributes{};
    if (!display || XGetWindowAttributes(display.get(), window, &attributes) == 0)
        return {};
    // The origin is 0,0 because the area is relative to the window itself, not to its place on the
    // screen.
    return {0, 0, attributes.width, attributes.height};
}

bool pressChords(unsigned long window, const QStringList& chords)
{
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    // XTEST keys go to whichever window has the focus, so it is set and synced before the first
    // press.
    XRaiseWindow(display.get(), window);
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    XSync(display.get(), False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const QString& chord : chords) {
        std::vector<KeyCode> codes;
        for (const QString& part : chord.split(QLatin1Char('+'))) {
            KeySym symbol = NoSymbol;
            if (part == QLatin1String("Ctrl"))
                symbol = XK_Control_L;
            else if (part == QLatin1String("Shift"))
                symbol = XK_Shift_L;
            else
                symbol = XStringToKeysym(part.toLatin1().constData());
            const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display.get(), symbol);
            // Codes are looked up before any key of the chord goes down, so this return leaves no
            // key held; earlier chords have already been sent.
            if (code == 0)
                return false;
            codes.push_back(code);
        }
        for (const KeyCode code : codes)
            XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
        // Released in reverse: Ctrl+Home is Ctrl down, Home down, Home up, Ctrl up.
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            XTestFakeKeyEvent(display.get(), *it, False, CurrentTime);
        XSync(display.get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace mirt::bench

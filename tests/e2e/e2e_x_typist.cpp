/*
 * Presses letters through the X server and times how soon the window's pixels change after each.
 * The caller's thread starts the run and polls the finished flag, while a worker thread with its
 * own display connection does the typing and grabbing. For each key the worker waits for its due
 * time, grabs the area, sends press and release, then grabs again until the picture differs or the
 * watch ends. The result belongs to the worker until the flag is set.
 */
#include "e2e_x_typist.h"

#include <chrono>
#include <cstring>
#include <memory>

// Xlib's macros (None, Bool, KeyPress...) clash with Qt's names: its headers come last, and
// this file stays out of the unity batches.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using TypistClock = std::chrono::steady_clock;

double millisecondsSince(TypistClock::time_point from)
{
    return std::chrono::duration<double, std::milli>(TypistClock::now() - from).count();
}

struct ImageDeleter {
    void operator()(XImage* image) const
    {
        if (image != nullptr)
            XDestroyImage(image);
    }
};
using ImageHandle = std::unique_ptr<XImage, ImageDeleter>;

struct DisplayCloser {
    void operator()(Display* display) const
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

bool samePixels(const XImage* a, const XImage* b)
{
    // Height and stride are compared first, so memcmp reads the same length from both buffers.
    return a->height == b->height && a->bytes_per_line == b->bytes_per_line &&
           std::memcmp(a->data, b->data, size_t(a->bytes_per_line) * size_t(a->height)) == 0;
}

} // namespace

E2eXTypist::E2eXTypist(unsigned long window, QRect area) : m_window(window), m_area(area) {}

E2eXTypist::~E2eXTypist()
{
    // The worker uses this object's members, and destroying a joinable std::thread would terminate
    // the program.
    if (m_thread.joinable())
        m_thread.join();
}

bool E2eXTypist::available()
{
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display.get(), &event, &error, &major, &minor) != 0;
}

void E2eXTypist::start(std::vector<Key> keys, int watchMs)
{
    m_thread = std::thread([this, keys = std::move(keys), watchMs] {
        run(keys, watchMs);
        // Set after run returns, early error returns included, so whoever sees true can read the
        // whole result.
        m_finished.store(true);
    });
}

void E2eXTypist::run(const std::vector<Key>& keys, int watchMs)
{
    const std::unique_ptr<Display, DisplayCloser> owned(XOpenDisplay(nullptr));
    Display* display = owned.get();
    if (display == nullptr) {
        m_result.error = QStringLiteral("no X server to type through");
        return;
    }
    const auto grab = [&] {
        return ImageHandle(XGetImage(display, m_window, m_area.x(), m_area.y(),
                                     unsigned(m_area.width()), unsigned(m_area.height()), AllPlanes,
                                     ZPixmap));
    };
    const TypistClock::time_point start = TypistClock::now();
    for (size_t i = 0; i < keys.size(); ++i) {
        // Latin letter keysyms are consecutive: 'c' gives XK_a + 2, which is XK_c.
        const KeyCode code = XKeysymToKeycode(display, XK_a + (keys[i].letter - 'a'));
        if (code == 0) {
            m_result.error = QStringLiteral("the X server has no key for %1").arg(keys[i].letter);
            return;
        }
        // Counted from the start of the run, so delays do not add up: if the key due at 0 is
        // watched until 250 ms, the one due at 100 goes out at once.
        const double due = keys[i].atMs;
        while (millisecondsSince(start) < due)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        const ImageHandle before = grab();
        if (!before) {
            m_result.error = QStringLiteral("the window's pixels cannot be read");
            return;
        }
        const TypistClock::time_point pressed = TypistClock::now();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        double painted = -1;
        // The next key waits while this one is watched: a frame it brought along would hide a
        // key that is never drawn on its own. It is pressed late at most by the watch's end.
        while (millisecondsSince(pressed) < watchMs) {
            // A failed grab here counts as no change and is tried again.
            const ImageHandle now = grab();
            if (now && !samePixels(before.get(), now.get())) {
                painted = millisecondsSince(pressed);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One entry per pressed key, in order, so index i matches keys[i]; after an error the list
        // is shorter.
        m_result.paintedAfterMs.push_back(painted);
    }
}

#pragma once

#include <QRect>
#include <QString>
#include <atomic>
#include <thread>
#include <vector>

// Types through the X server, as a keyboard does, and watches the screen from outside the
// program: a thread of its own with its own X connection presses each key with the XTEST
// extension, then reads the window's pixels in `area` until they change. The program's event
// loop must keep running meanwhile (E2eDriver::waitFor on finished()).
class E2eXTypist final {
public:
    struct Key {
        // When to press it, from the start of the run.
        int atMs = 0;
        // A lower-case ASCII letter.
        char letter = 'a';
    };
    struct Result {
        // Milliseconds from the press to the first change of the watched pixels; -1 when
        // nothing changed within `watchMs`.
        std::vector<double> paintedAfterMs;
        QString error;
    };

    // `window` is the native id of the top-level, `area` in its pixels.
    E2eXTypist(unsigned long window, QRect area);
    ~E2eXTypist();
    E2eXTypist(const E2eXTypist&) = delete;
    E2eXTypist& operator=(const E2eXTypist&) = delete;

    // Presses `keys` on their schedule; each is watched for up to `watchMs` before the next.
    void start(std::vector<Key> keys, int watchMs);
    [[nodiscard]] bool finished() const { return m_finished.load(); }
    // Valid once finished.
    [[nodiscard]] const Result& result() const { return m_result; }

    // Whether the X server offers XTEST (false without an X server).
    [[nodiscard]] static bool available();

private:
    void run(const std::vector<Key>& keys, int watchMs);

    unsigned long m_window;
    QRect m_area;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    Result m_result;
};

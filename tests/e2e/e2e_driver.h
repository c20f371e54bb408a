#pragma once

#include "e2e_stage.h"

#include <QJsonValue>
#include <QKeySequence>
#include <QList>
#include <QUrl>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppDelegate;
class MainWindow;
class QAbstractButton;
class QWebEnginePage;
class QMimeData;

namespace mirt::engine {
class CodeField;
}
namespace mirt::platform {
class ProviderContainer;
}

// The window size and theme a stage runs at, from $MIRT_E2E_SIZE ("1440x900") and
// $MIRT_E2E_THEME ("light" or "dark").
struct E2eVariant {
    QSize size{1440, 900};
    bool dark = false;

    [[nodiscard]] bool narrow() const { return size.width() < 600; }
    // "1440x900-light"; names the screenshots.
    [[nodiscard]] QString name() const;
    [[nodiscard]] static E2eVariant fromEnvironment();
};

// Runs the real program inside a stage's process, as the executable's main does, and drives it
// through real Qt input events. Every wait is bounded and fails the stage with what it waited
// for. Widgets are found among the visible ones, the way a user would see them.
class E2eDriver final {
public:
    struct LaunchOptions {
        // A fresh home asks for consent first; most stages start past it.
        bool acceptConsent = true;
        // Waits for the loading overlay to go; a start that fails shows no frame.
        bool waitForReady = true;
        // Starts in the theme mode an earlier stage stored instead of the run's theme.
        bool keepStoredTheme = false;
        // A start that gives way to a notice of its own hides the main window at once: then
        // the window is not waited for.
        bool expectWindow = true;
    };

    E2eDriver(QString stage, E2eVariant variant, QStringList arguments);
    ~E2eDriver();
    E2eDriver(const E2eDriver&) = delete;
    E2eDriver& operator=(const E2eDriver&) = delete;

    // The arguments after the stage's name on the command line.
    [[nodiscard]] const QStringList& arguments() const { return m_arguments; }
    [[nodiscard]] const E2eVariant& variant() const { return m_variant; }
    [[nodiscard]] static QString documentsRoot();

    void launch(const LaunchOptions& options);
    void launch() { launch(LaunchOptions{}); }
    [[nodiscard]] bool launched() const;
    [[nodiscard]] MainWindow& window() const;
    // The application's provider container, for reading state a user could see.
    [[nodiscard]] mirt::platform::ProviderContainer* container() const;

    // Spins the event loop until `done` holds; fails the stage after `timeoutMs`.
    void waitFor(const std::function<bool()>& done, const QString& what, int timeoutMs = 15000);
    // Lets pending timers and repaints run.
    static void settle(int ms = 150);

    // Every visible widget of type T inside the window (or any visible top-level: dialogs, menus,
    // pop-ups) that `accept` takes.
    template <class T = QWidget>
    [[nodiscard]] QList<T*> visible(const std::function<bool(T*)>& accept = {}) const
    {
        QList<T*> found;
        for (QWidget* widget : visibleWidgets())
            if (auto* typed = dynamic_cast<T*>(widget); typed && (!accept || accept(typed)))
                found.append(typed);
        return found;
    }
    // Waits for the first visible widget of type T that `accept` takes.
    template <class T = QWidget>
    T* find(const std::function<bool(T*)>& accept, const QString& what, int timeoutMs = 15000)
    {
        T* found = nullptr;
        waitFor(
            [&] {
                const QList<T*> all = visible<T>(accept);
                found = all.isEmpty() ? nullptr : all.first();
                return found != nullptr;
            },
            what, timeoutMs);
        return found;
    }
    QWidget* findByName(const QString& objectName, int timeoutMs = 15000);
    // A visible button whose text, tool tip or accessible name is `label`.
    QAbstractButton* findButton(const QString& label, int timeoutMs = 15000);
    // A visible label or button showing exactly `text` (ignoring '&' mnemonics).
    QWidget* findText(const QString& text, int timeoutMs = 15000);
    [[nodiscard]] bool showsText(const QString& text) const;

    void click(QWidget* widget, QPoint at = {});
    void doubleClick(QWidget* widget, QPoint at = {});
    // Clicks the window at `at`, in window coordinates (as a screenshot shows them).
    void clickAt(QPoint at);
    // Types into the focused widget.
    void type(const QString& text);
    // Presses one chord, e.g. QKeySequence("Ctrl+N"), on the focused widget.
    void press(const QKeySequence& chord);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    [[nodiscard]] static QWidget* focused();
    // Whether `widget` has its window's focus, active or not.
    [[nodiscard]] static bool holdsFocus(const QWidget* widget);

    // The visible note editor's text field; waits for it.
    mirt::engine::CodeField* editor(int timeoutMs = 15000);
    [[nodiscard]] QString editorText();

    // Saves the window as "<variant>-<stage>-<name>.png" under $MIRT_E2E_SHOTS, when set.
    void shot(const QString& name);
    // Tells the parent process a value: one line "E2E-REPORT <key> <json>" on the output.
    static void report(const QString& key, const QJsonValue& value);

    // Closes the window as the user does and waits until the program has let it go.
    void close();

    // Helpers added for the spaces, note list and properties scenarios.
    // A visible button labelled `label` (text, tool tip or accessible name) inside `scope`.
    QAbstractButton* findButtonIn(QWidget* scope, const QString& label, int timeoutMs = 15000);
    // A click of the secondary button (a context menu).
    void rightClick(QWidget* widget, QPoint at = {});
    // A click with keys held, e.g. Ctrl or Shift for a multi-selection.
    void clickWith(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers);
    // Presses the left button on `widget` at `from`, moves it in steps to `to` (both in the
    // widget's coordinates) and releases it there: a drag as a hand makes it.
    void drag(QWidget* widget, QPoint from, QPoint to);
    // Presses a chord on the window when nothing has focus (after a dialog closed).
    void pressOnWindow(const QKeySequence& chord);
    // -- Web pages, wheels, the clipboard and system dialogs --
    // The value of `script` in `page` (a read, like a test hook; never used as input).
    QVariant evaluate(QWebEnginePage* page, const QString& script, int timeoutMs = 15000);
    // Turns the mouse wheel over `target` by `notches` (positive scrolls down).
    void wheel(QWidget* target, int notches, QPoint at = {});
    // Pastes `text` into the focused widget through the clipboard and the paste chord.
    void paste(const QString& text);
    // Answers the file dialog that is open now, or opens within the wait, with `path`: typed
    // into its name field and confirmed with Return.
    void answerFileDialog(const QString& path);
    // Runs `act` on the first visible top-level that `accept` takes once it shows: for modal
    // dialogs whose nested loop would hold a stage that clicked them open.
    void whenShown(const std::function<bool(QWidget*)>& accept,
                   const std::function<void(QWidget*)>& act, int timeoutMs = 15000);
    // Waits for a row showing `text` in a visible item view (a list drawn by a delegate) and
    // clicks it.
    void clickItem(const QString& text, int timeoutMs = 15000);
    // Activates the window and gives `widget` the keyboard, as a click into it would.
    void focus(QWidget* widget);
    // Makes the main window the active one (keys with no focused widget go to it).
    void activate();
    // Generic helpers added for the editor, command and settings scenarios.
    // Drops `urls` at `at` (window coordinates) as the window system delivers a drag from
    // another program: to the innermost widget there that takes drops, enter, move, drop.
    // True when that widget accepted the drop.
    bool dropUrls(QPoint at, const QList<QUrl>& urls);
    // Puts `mime` on the system clipboard, as another program copying would.
    static void setClipboard(QMimeData* mime);
    // Helpers added for the exchange scenario.
    // Waits until `widget` is what lies under its own centre in its window: a page that slides
    // in or a list that scrolls has arrived where a user would click it.
    void waitUntilReachable(QWidget* widget, int timeoutMs = 15000);
    // Generic helpers added for the settings and updates scenario.
    // Scrolls every scroll area around `widget` until it is in view, as a user scrolls to a
    // row before clicking it (a click lands where the row is drawn, not where it is laid out).
    void scrollIntoView(QWidget* widget);

private:
    [[nodiscard]] QList<QWidget*> visibleWidgets() const;
    static void seedPreferences(bool dark);
    // Every stage watches what the window says: a class name of an error or a stack trace in
    // any label or button fails the stage at its next wait.
    void watchForInternalErrorText();
    void throwIfInternalErrorTextShown() const;

    QString m_stage;
    E2eVariant m_variant;
    QStringList m_arguments;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QTimer> m_errorTextWatch;
    QString m_internalErrorText;
};

// Runs a call the stage makes itself (to the core, the secure store) to its end under the
// driver's wait, and gives back its value or rethrows its failure.
template <class T> T awaitTask(E2eDriver& driver, QCoro::Task<T> task, const QString& what)
{
    std::optional<T> out;
    std::exception_ptr failure;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            out = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::Task<void> running = run();
    driver.waitFor([&] { return out.has_value() || failure; }, what);
    if (failure)
        std::rethrow_exception(failure);
    return *out;
}

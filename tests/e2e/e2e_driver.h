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
#include <QWidget>
#include <functional>
#include <memory>

class AppDelegate;
class MainWindow;
class QAbstractButton;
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

    // The visible note editor's text field; waits for it.
    mirt::engine::CodeField* editor(int timeoutMs = 15000);
    [[nodiscard]] QString editorText();

    // Saves the window as "<variant>-<stage>-<name>.png" under $MIRT_E2E_SHOTS, when set.
    void shot(const QString& name);
    // Tells the parent process a value: one line "E2E-REPORT <key> <json>" on the output.
    static void report(const QString& key, const QJsonValue& value);

    // Closes the window as the user does and waits until the program has let it go.
    void close();

    // Generic helpers added for the editor, command and settings scenarios.
    // Drops `urls` at `at` (window coordinates) as the window system delivers a drag from
    // another program: to the innermost widget there that takes drops, enter, move, drop.
    // True when that widget accepted the drop.
    bool dropUrls(QPoint at, const QList<QUrl>& urls);
    // Turns the mouse wheel over `widget` by `steps` notches (negative scrolls down).
    void wheel(QWidget* widget, int steps);
    // Puts `mime` on the system clipboard, as another program copying would.
    static void setClipboard(QMimeData* mime);

private:
    [[nodiscard]] QList<QWidget*> visibleWidgets() const;
    static void seedPreferences(bool dark);

    QString m_stage;
    E2eVariant m_variant;
    QStringList m_arguments;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MainWindow> m_window;
};

/*
 * Starts the application's own delegate and main window inside the test process and works them
 * with Qt input events. launch() has to come first: window() throws without it, and most of the
 * steps need a widget on screen. Input steps end with a short settle so that the event loop can
 * deal with what they caused, while waitFor polls a condition and turns a timeout into an
 * E2eFailure. During those waits a timer scans the visible labels and buttons for internal error
 * text and stores the first hit in m_internalErrorText, which makes waitFor throw. g_mainWindow
 * points to the same window as m_window and gives focused() a target when another program is
 * active.
 */
#include "e2e_driver.h"

#include "app_delegate.h"
#include "e2e_stage.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "platform/provider_container.h"
#include "platform/settings_preferences_store.h"
#include "shell/documents_directory.h"
#include "shell/privacy_policy_consent_gate.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/theme_mode_notifier.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <QDropEvent>
#include <QMimeData>
#include <QWheelEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QCompleter>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The stage's main window, for input while another program holds the activation.
QPointer<QWidget> g_mainWindow;

} // namespace

QString E2eVariant::name() const
{
    // A dark window of 1280 by 800 gives "1280x800-dark", which also begins the names of its
    // pictures.
    return QStringLiteral("%1x%2-%3")
        .arg(size.width())
        .arg(size.height())
        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

E2eVariant E2eVariant::fromEnvironment()
{
    E2eVariant variant;
    const QStringList size = qEnvironmentVariable("MIRT_E2E_SIZE").split(QLatin1Char('x'));
    // toInt() gives 0 for anything that is not a number, so "1280", "0x800" and "wide x 800" all
    // leave the default size in place.
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        variant.size = QSize(size[0].toInt(), size[1].toInt());
    // Any other value, or none, means light.
    variant.dark = qEnvironmentVariable("MIRT_E2E_THEME") == QLatin1String("dark");
    return variant;
}

E2eDriver::E2eDriver(QString stage, E2eVariant variant, QStringList arguments)
    : m_stage(std::move(stage)), m_variant(variant), m_arguments(std::move(arguments))
{}

E2eDriver::~E2eDriver()
{
    // The timer's callback reads this object and the visible widgets, so it ends before either is
    // taken apart.
    m_errorTextWatch.reset();
    // The window goes before the delegate that watches it, as in the executable.
    m_window.reset();
    m_delegate.reset();
}

QString E2eDriver::documentsRoot()
{
    return qEnvironmentVariable(mirt::shell::kDocumentsRootVariable);
}

void E2eDriver::seedPreferences(bool dark)
{
    mirt::platform::SettingsPreferencesStore store;
    store.setString(QString::fromLatin1(mirt::ui_kit::ThemeModeNotifier::kPreferenceKey),
                    dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

void E2eDriver::launch(const LaunchOptions& options)
{
    // Theme and consent are stored before the delegate exists, so that start-up already finds
    // them.
    if (!options.keepStoredTheme)
        seedPreferences(m_variant.dark);
    if (options.acceptConsent)
        (void)mirt::shell::PrivacyPolicyConsentGate::saveCurrentPolicyVersion(documentsRoot());

    // The order matters: the delegate's first phase runs before the window is built, and its
    // second once the window is shown and sized.
    m_delegate = std::make_unique<AppDelegate>();
    m_delegate->applicationWillFinishLaunching();
    m_window = std::make_unique<MainWindow>();
    g_mainWindow = m_window.get();
    // Watching begins before the window shows, so error text that appears during start-up is
    // caught too.
    watchForInternalErrorText();
    m_window->show();
    m_window->resize(m_variant.size);
    m_delegate->applicationDidFinishLaunching();
    if (options.expectWindow && !QTest::qWaitForWindowExposed(m_window.get()))
        throw E2eFailure("the main window never showed");
    // The window counts as ready when its loading view is gone. A stage that expects start-up to
    // stop short of that has to turn waitForReady off or wait out the full minute.
    if (options.waitForReady)
        waitFor([this] { return m_window->loadingView() == nullptr; },
                QStringLiteral("first frame"), 60000);
    m_window->activateWindow();
}

bool E2eDriver::launched() const
{
    return m_window != nullptr;
}

MainWindow& E2eDriver::window() const
{
    if (!m_window)
        throw E2eFailure("the stage used the window before launching");
    return *m_window;
}

mirt::platform::ProviderContainer* E2eDriver::container() const
{
    // The application's container is the one its frame's widgets are scoped to.
    if (auto* frame = window().findChild<QWidget*>(QStringLiteral("MyApp")))
        if (auto* scoped = mirt::ui_kit::ProviderScope::containerOf(frame))
            return scoped;
    // Reached when there is no such frame or no scope on it; the result is null if the engine view
    // has no container below it either.
    return window().engineView()->findChild<mirt::platform::ProviderContainer*>();
}

void E2eDriver::waitFor(const std::function<bool()>& done, const QString& what, int timeoutMs)
{
    // qWaitFor runs the event loop between its checks, so timers, painting and the error text
    // watch go on during the wait.
    const bool met = QTest::qWaitFor(done, timeoutMs);
    // Checked before the result, so an error text on screen fails the step even if its condition
    // was met, and is named as the cause in place of a timeout.
    throwIfInternalErrorTextShown();
    if (met)
        return;
    // The picture is taken before the throw, while the window still shows the state that kept the
    // condition from being met.
    shot(QStringLiteral("timeout"));
    throw E2eFailure(QStringLiteral("timed out after %1 ms waiting for: %2")
                         .arg(timeoutMs)
                         .arg(what)
                         .toStdString());
}

void E2eDriver::settle(int ms)
{
    // Events are handled during the pause, but an error text found meanwhile is raised only by the
    // next waitFor.
    QTest::qWait(ms);
}

void E2eDriver::watchForInternalErrorText()
{
    // A bracket must follow the word directly, with a word character before it: "FormatException("
    // matches, "Error: no such file" does not. The other branches catch the words for a stack
    // trace and numbered frames such as "#0 0x" on a line of their own. The pattern is built once
    // and shared by later calls.
    static const QRegularExpression internal(
        QStringLiteral(R"(\w(?:Exception|Error)\(|堆栈跟踪|Stack ?trace|\n\s*#\d+\s+0x)"),
        QRegularExpression::CaseInsensitiveOption);
    m_errorTextWatch = std::make_unique<QTimer>();
    // Capturing this is sound because the driver owns the timer, and the connection ends with it.
    QObject::connect(m_errorTextWatch.get(), &QTimer::timeout, [this] {
        // The first hit is kept, as later texts may only follow from it.
        if (!m_internalErrorText.isEmpty())
            return;
        for (QWidget* widget : visibleWidgets()) {
            QString text;
            if (const auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (const auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text();
            if (internal.match(text).hasMatch()) {
                m_internalErrorText = text;
                return;
            }
        }
    });
    m_errorTextWatch->start(100);
}

void E2eDriver::throwIfInternalErrorTextShown() const
{
    // Nothing here clears the text, so once it is set every later waitFor throws as well.
    if (!m_internalErrorText.isEmpty())
        throw E2eFailure("the window showed an internal error text: " +
                         m_internalErrorText.toStdString());
}

QList<QWidget*> E2eDriver::visibleWidgets() const
{
    QList<QWidget*> all;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        all.append(top);
        // A visible dialog with a parent is a window of its own and also a descendant of that
        // parent, so it can be listed twice. Callers must not count on the entries being distinct.
        // Visible here includes widgets that are covered or scrolled out of sight.
        for (QWidget* child : top->findChildren<QWidget*>())
            if (child->isVisible())
                all.append(child);
    }
    return all;
}

QWidget* E2eDriver::findByName(const QString& objectName, int timeoutMs)
{
    return find<QWidget>([&](QWidget* w) { return w->objectName() == objectName; },
                         QStringLiteral("widget named \"%1\"").arg(objectName), timeoutMs);
}

namespace {

QString withoutMnemonics(QString text)
{
    // "&Save" becomes "Save". An escaped ampersand goes too: "A && B" becomes "A  B" with two
    // spaces, and a label to be found has to be written that way.
    return text.remove(QLatin1Char('&'));
}

} // namespace

QAbstractButton* E2eDriver::findButton(const QString& label, int timeoutMs)
{
    return find<QAbstractButton>(
        [&](QAbstractButton* b) {
            // Tooltip and accessible name let a button that shows only an icon be found. Each has
            // to match in full.
            return withoutMnemonics(b->text()) == label || b->toolTip() == label ||
                   b->accessibleName() == label;
        },
        QStringLiteral("button \"%1\"").arg(label), timeoutMs);
}

QWidget* E2eDriver::findText(const QString& text, int timeoutMs)
{
    QWidget* found = nullptr;
    // waitFor returns only when the lambda gave true, so found is set by the time it is handed
    // back.
    waitFor(
        [&] {
            for (QWidget* w : visibleWidgets()) {
                const auto* label = qobject_cast<QLabel*>(w);
                const auto* button = qobject_cast<QAbstractButton*>(w);
                if ((label && withoutMnemonics(label->text()) == text) ||
                    (button && withoutMnemonics(button->text()) == text)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        QStringLiteral("text \"%1\"").arg(text), timeoutMs);
    return found;
}

bool E2eDriver::showsText(const QString& text) const
{
    // Looks once and does not wait, and part of a text is enough. Mnemonic marks stay in, unlike
    // in findText, so "Save" is not seen in "Sa&ve".
    for (QWidget* w : visibleWidgets()) {
        const auto* label = qobject_cast<QLabel*>(w);
        const auto* button = qobject_cast<QAbstractButton*>(w);
        if ((label && label->text().contains(text)) || (button && button->text().contains(text)))
            return true;
    }
    return false;
}

void E2eDriver::click(QWidget* widget, QPoint at)
{
    if (!widget)
        throw E2eFailure("click on no widget");
    // A null point stands for the centre, so the exact corner (0, 0) cannot be asked for. Other
    // points are in the widget's own coordinates.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      at.isNull() ? widget->rect().center() : at);
    settle(50);
}

void E2eDriver::doubleClick(QWidget* widget, QPoint at)
{
    if (!widget)
        throw E2eFailure("double click on no widget");
    const QPoint point = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    settle(50);
}

void E2eDriver::clickAt(QPoint at)
{
    QWidget* target = window().childAt(at);
    // Where no child lies under the point, the window itself takes the click.
    if (!target)
        target = &window();
    // The point is given in the window's coordinates and has to be turned into the child's own.
    click(target, target->mapFrom(&window(), at));
}

QWidget* E2eDriver::focused()
{
    // Other programs on the same X server (tests run in parallel) can take the activation;
    // input still goes to what our own window would focus.
    if (g_mainWindow && !g_mainWindow->isActiveWindow() && !QApplication::activePopupWidget() &&
        !QApplication::activeModalWidget()) {
        // Skipped while a popup or modal dialog of this program is open, since that is where input
        // belongs. If the request brings no activation within a second, Qt is told directly to
        // treat the window as active.
        g_mainWindow->activateWindow();
        if (!QTest::qWaitForWindowActive(g_mainWindow, 1000))
            QApplication::setActiveWindow(g_mainWindow);
    }
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    // Without a focused widget the keys go to what lies foremost: a popup, then a modal dialog,
    // then the active window, and last the main window. The result is null only if none of these
    // exists.
    QWidget* top = QApplication::activePopupWidget();
    if (!top)
        top = QApplication::activeModalWidget();
    if (!top)
        top = QApplication::activeWindow();
    if (!top)
        top = g_mainWindow;
    return top;
}

bool E2eDriver::holdsFocus(const QWidget* widget)
{
    // Asks the widget's own window and not the application, so the answer stays true while another
    // program holds the activation. hasFocus() would then be false.
    return widget && widget->window()->focusWidget() == widget;
}

void E2eDriver::type(const QString& text)
{
    QWidget* target = focused();
    if (!target)
        throw E2eFailure("typing with no focused widget");
    // Keys for what a keyboard has; text outside ASCII arrives as an input method's commit,
    // the way Chinese reaches a widget.
    QString composed;
    // The focus is looked up again for each commit and key, because a key typed earlier may have
    // moved it.
    const auto commit = [&] {
        if (composed.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(focused(), &event);
        composed.clear();
    };
    for (const QChar c : text) {
        // Both halves of a surrogate pair are above this limit, so they are gathered together and
        // a character outside the basic plane is committed whole.
        if (c.unicode() >= 0x80) {
            composed += c;
            continue;
        }
        // What was gathered goes out before the next key, which keeps the order: "ab文件c" sends a,
        // b, the commit "文件", then c.
        commit();
        if (c == QLatin1Char('\n'))
            QTest::keyClick(focused(), Qt::Key_Return);
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(focused(), Qt::Key_Tab);
        else
            QTest::keyClick(focused(), c.toLatin1());
    }
    // Text that ends outside ASCII has no later key to send it off.
    commit();
    settle(50);
}

void E2eDriver::press(const QKeySequence& chord)
{
    QWidget* target = focused();
    if (!target)
        throw E2eFailure("a chord with no focused widget");
    QTest::keySequence(target, chord);
    settle(50);
}

void E2eDriver::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = focused();
    if (!target)
        throw E2eFailure("a key with no focused widget");
    QTest::keyClick(target, key, modifiers);
    settle(30);
}

mirt::engine::CodeField* E2eDriver::editor(int timeoutMs)
{
    return find<mirt::engine::CodeField>(
        [](mirt::engine::CodeField* field) { return !field->readOnly(); },
        QStringLiteral("note editor"), timeoutMs);
}

QString E2eDriver::editorText()
{
    return editor()->codes().asString();
}

void E2eDriver::shot(const QString& name)
{
    const QString folder = qEnvironmentVariable("MIRT_E2E_SHOTS");
    // Without a folder for pictures the step returns before its pause, so such runs are not slowed
    // by it.
    if (folder.isEmpty() || !m_window)
        return;
    // Page transitions and fades end before the picture is taken.
    settle(400);
    QDir().mkpath(folder);
    // Stage "demo" and name "timeout" give "1280x800-dark-demo-timeout.png". A name used twice in
    // one stage replaces the first picture.
    const QString file =
        QDir(folder).filePath(QStringLiteral("%1-%2-%3.png").arg(m_variant.name(), m_stage, name));
    (void)m_window->grab().save(file);
}

void E2eDriver::report(const QString& key, const QJsonValue& value)
{
    // A JSON document holds an array or an object, not a bare value. The value is wrapped in an
    // array and the brackets are cut off again: "[true]" becomes "true".
    const QByteArray json =
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    // Compact JSON escapes line breaks, so a report stays on one line whatever its value. The key
    // is written as it is and must hold no space or line break.
    std::printf("E2E-REPORT %s %s\n", key.toUtf8().constData(), json.constData());
    // Output to a pipe is held back in a buffer; without the flush, a program waiting for this
    // report would not see it in time.
    std::fflush(stdout);
}

void E2eDriver::close()
{
    if (!m_window)
        return;
    m_window->close();
    // The window object lives on after closing, hidden, until the driver is destroyed.
    waitFor([this] { return !m_window->isVisible(); }, QStringLiteral("the window to close"));
    settle(300);
}

// Helpers added for the spaces, note list and properties scenarios.

QAbstractButton* E2eDriver::findButtonIn(QWidget* scope, const QString& label, int timeoutMs)
{
    return find<QAbstractButton>(
        [&](QAbstractButton* b) {
            // A missing scope matches nothing, so the call ends in a timeout that names "nothing"
            // as the place. The scope itself is not its own ancestor and is never returned.
            return scope && scope->isAncestorOf(b) &&
                   (withoutMnemonics(b->text()) == label || b->toolTip() == label ||
                    b->accessibleName() == label);
        },
        QStringLiteral("button \"%1\" in %2")
            .arg(label, scope ? scope->objectName() : QStringLiteral("nothing")),
        timeoutMs);
}

void E2eDriver::rightClick(QWidget* widget, QPoint at)
{
    if (!widget)
        throw E2eFailure("right click on no widget");
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier,
                      at.isNull() ? widget->rect().center() : at);
    settle(50);
}

void E2eDriver::clickWith(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    if (!widget)
        throw E2eFailure("click on no widget");
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, at.isNull() ? widget->rect().center() : at);
    settle(50);
}

void E2eDriver::drag(QWidget* widget, QPoint from, QPoint to)
{
    if (!widget)
        throw E2eFailure("drag on no widget");
    // Events go straight to the widget even when the path leaves its area, as they do for a widget
    // that holds the mouse after a press.
    const auto send = [widget](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)),
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        // A drag from x = 0 to x = 80 moves through 10, 20 and so on up to 80. The last step lands
        // exactly on the target, so the release happens where the last move ended.
        send(QEvent::MouseMove, from + (to - from) * step / kSteps, Qt::LeftButton);
        settle(20);
    }
    // On release no button is held any more, so the held buttons are empty while the event still
    // names the left one as its cause.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    settle(100);
}

void E2eDriver::pressOnWindow(const QKeySequence& chord)
{
    window().activateWindow();
    // Unlike press(), this does not wait for the activation: without a focused widget the window
    // itself gets the chord.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window();
    QTest::keySequence(target, chord);
    settle(50);
}

// -- Web pages, wheels, the clipboard and system dialogs --

QVariant E2eDriver::evaluate(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    if (!page)
        throw E2eFailure("a script for no page");
    // Shared with the callback, because the page may still answer after a timeout has left this
    // function. The optional tells "no answer yet" from an answer that is itself an empty value,
    // as a script without a result gives.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    waitFor([&] { return answer->has_value(); }, QStringLiteral("the page to answer: ") + script,
            timeoutMs);
    return **answer;
}

void E2eDriver::wheel(QWidget* target, int notches, QPoint at)
{
    if (!target)
        throw E2eFailure("a wheel over no widget");
    const QPointF local = at.isNull() ? QPointF(target->rect().center()) : QPointF(at);
    const QPointF global = target->mapToGlobal(local);
    for (int i = 0; i < std::abs(notches); ++i) {
        // Positive notches scroll down. One notch is 120 units in Qt, and a negative delta turns
        // the wheel towards the user; 0 notches send no event.
        const QPoint delta(0, notches > 0 ? -120 : 120);
        QWheelEvent event(local, global, QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        settle(16);
    }
    settle(100);
}

void E2eDriver::paste(const QString& text)
{
    // This replaces the clipboard's content, and the chord then goes to the focused widget, so the
    // target needs the focus beforehand.
    QGuiApplication::clipboard()->setText(text);
    press(QKeySequence(QKeySequence::Paste));
}

void E2eDriver::answerFileDialog(const QString& path)
{
    auto* dialog = find<QFileDialog>({}, QStringLiteral("a file dialog"));
    // This name belongs to the line edit in Qt's own file dialog; a dialog drawn by the system has
    // no such child.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        throw E2eFailure("the file dialog has no name field");
    name->setFocus();
    // Selecting everything first makes the typed path replace a suggested name instead of joining
    // it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, path);
    settle(100);
    // The name field's completion list (filled as the folder is read, so it may open late)
    // takes a Return for itself: closed first, and Return given again while the dialog stays.
    const QPointer<QLineEdit> field(name);
    const auto confirm = [&field] {
        // Accepting the dialog may delete it together with this field, so the pointer is checked
        // before each use.
        if (!field)
            return;
        if (QCompleter* completer = field->completer(); completer && completer->popup())
            completer->popup()->hide();
        QTest::keyClick(field, Qt::Key_Return);
    };
    confirm();
    // Up to three more tries, 700 ms apart, so Return is given at most four times.
    for (int i = 0; i < 3 && field && field->isVisible(); ++i) {
        settle(700);
        if (field && field->isVisible())
            confirm();
    }
    waitFor([&] { return visible<QFileDialog>().isEmpty(); },
            QStringLiteral("the file dialog to close"));
}

void E2eDriver::whenShown(const std::function<bool(QWidget*)>& accept,
                          const std::function<void(QWidget*)>& act, int timeoutMs)
{
    // Returns at once and leaves the timer to the application. Set it up before the step that
    // opens a modal dialog: that step may block, but the dialog's own event loop keeps the timer
    // running.
    auto* timer = new QTimer(QCoreApplication::instance());
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    timer->setInterval(50);
    // Both functions are copied into the timer, but anything they captured by reference must live
    // until it fires or expires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, accept, act, deadline] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && accept(top)) {
                // Stopped before act runs, since act may turn the event loop itself and would
                // otherwise be called again for the same window.
                timer->stop();
                timer->deleteLater();
                act(top);
                return;
            }
        }
        // Running out of time raises nothing, so the caller has to check for itself that act took
        // place.
        if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void E2eDriver::clickItem(const QString& text, int timeoutMs)
{
    QAbstractItemView* view = nullptr;
    QModelIndex found;
    waitFor(
        [&] {
            for (QAbstractItemView* candidate : visible<QAbstractItemView>()) {
                QAbstractItemModel* model = candidate->model();
                // Only top-level rows in the first column are compared, so an item nested in a
                // tree is not found.
                for (int row = 0; model && row < model->rowCount(); ++row) {
                    const QModelIndex index = model->index(row, 0);
                    if (index.data(Qt::DisplayRole).toString() == text) {
                        view = candidate;
                        found = index;
                        return true;
                    }
                }
            }
            return false;
        },
        QStringLiteral("a row \"%1\"").arg(text), timeoutMs);
    // The row may be out of view, and its rectangle depends on the scroll position, so the
    // rectangle is read only after scrolling.
    view->scrollTo(found);
    settle(100);
    click(view->viewport(), view->visualRect(found).center());
}

void E2eDriver::focus(QWidget* widget)
{
    if (!widget)
        throw E2eFailure("focus on no widget");
    widget->window()->activateWindow();
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::MouseFocusReason);
    // hasFocus() also needs the window to be active, which makes this stricter than holdsFocus().
    waitFor([&] { return widget->hasFocus(); }, QStringLiteral("the keyboard focus"));
}

void E2eDriver::activate()
{
    window().activateWindow();
    QApplication::setActiveWindow(&window());
    waitFor([this] { return QApplication::activeWindow() == &window(); },
            QStringLiteral("the window to be active"));
}

bool E2eDriver::dropUrls(QPoint at, const QList<QUrl>& urls)
{
    QWidget* target = window().childAt(at);
    // As in a real drag, the innermost widget that takes drops gets it; disabled ones are passed
    // over in favour of their parents.
    while (target && !(target->acceptDrops() && target->isEnabled()))
        target = target->parentWidget();
    if (!target)
        return false;
    // A local object is enough, because sendEvent delivers each of the three events before it
    // returns.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint local = target->mapFrom(&window(), at);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(local, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the enter event gets neither move nor drop.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(local, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    settle(50);
    QDropEvent drop(local, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    settle(50);
    return drop.isAccepted();
}

void E2eDriver::setClipboard(QMimeData* mime)
{
    // The clipboard takes ownership, so the data must come from new and must not be deleted by the
    // caller.
    QGuiApplication::clipboard()->setMimeData(mime);
    settle(50);
}

void E2eDriver::waitUntilReachable(QWidget* widget, int timeoutMs)
{
    if (!widget)
        throw E2eFailure("no widget to reach");
    // The widget may be destroyed while the wait runs; the guard then turns null and the condition
    // stays false.
    const QPointer<QWidget> guard(widget);
    waitFor(
        [&] {
            if (!guard || !guard->isVisible())
                return false;
            QWidget* top = guard->window();
            // Asks what lies at the widget's centre. An overlay or a panel above it is returned
            // instead, so a covered widget is not in reach although it is visible.
            QWidget* under = top->childAt(guard->mapTo(top, guard->rect().center()));
            return under == guard || guard->isAncestorOf(under);
        },
        QStringLiteral("%1 to be in reach").arg(widget->metaObject()->className()), timeoutMs);
}

// Generic helpers added for the settings and updates scenario.

void E2eDriver::scrollIntoView(QWidget* widget)
{
    if (!widget)
        throw E2eFailure("scroll to no widget");
    // Goes outward through all enclosing scroll areas, so a list inside a scrolling page is
    // brought into view at both levels.
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        QWidget* viewport = area->viewport();
        // The mouse wheel over the list, a notch at a time, until the row is inside it.
        for (int notch = 0; notch < 60; ++notch) {
            // Measured anew after every notch. In a viewport 400 high, a row at 450 that is 40
            // high ends at 489 and calls for a notch down; if that moves it by 120, it spans 330
            // to 369 and the loop stops.
            const QRect row(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            if (row.top() < 0)
                wheel(viewport, -1);
            else if (row.bottom() > viewport->height())
                wheel(viewport, 1);
            else
                break;
        }
        // The loop also ends after 60 notches, so the position is checked once more before the row
        // counts as in view.
        const QRect row(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        if (row.top() < 0 || row.bottom() > viewport->height())
            throw E2eFailure("the wheel did not bring the row into view");
    }
    settle(100);
}

// A finger on the editor: real touch events from a touch screen place the caret, a long press
// selects a word and hangs the selection handles under it, and a dragged handle extends the
// selection. A narrow window also shows the touch row: its Copy takes the selection, a context
// tool checks a task, and the cursor pad moves a floating caret that lands as the real one. A
// wide window keeps the handles but shows no touch row.
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_selection_handle.h"
#include "editor_tools/touch/cursor_touchpad_knob.h"
#include "editor_tools/touch/note_editor_primary_toolbar.h"
#include "editor_tools/touch/note_editor_secondary_toolbar.h"
#include "editor_tools/touch/touch_tool_button.h"
#include "main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTest>
#include <optional>

using mirt::engine::CodeField;
using mirt::engine::CodeLinePosition;
using mirt::engine::CodeSelectionHandle;

namespace {

const QString kTouchNote = QStringLiteral("# Touch\n\nalpha beta gamma delta\n- [ ] buy milk\n");
constexpr int kWordsLine = 2;
constexpr int kTaskLine = 3;

QPointingDevice* touchScreen()
{
    static QPointingDevice* device =
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

// One finger, in global coordinates, through the window as the window system delivers it.
class Finger final {
public:
    explicit Finger(E2eDriver& driver) : m_driver(driver) {}
    void press(QPointF global) { send(global, 0); }
    void move(QPointF global) { send(global, 1); }
    void release(QPointF global) { send(global, 2); }
    void tap(QPointF global)
    {
        press(global);
        E2eDriver::settle(60);
        release(global);
        E2eDriver::settle(150);
    }
    void longPress(QPointF global)
    {
        press(global);
        E2eDriver::settle(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 400);
        release(global);
        E2eDriver::settle(300);
    }
    // Presses at `from`, moves in steps to `to`, lifts there.
    void drag(QPointF from, QPointF to)
    {
        press(from);
        E2eDriver::settle(60);
        constexpr int kSteps = 8;
        for (int step = 1; step <= kSteps; ++step) {
            move(from + (to - from) * step / kSteps);
            E2eDriver::settle(30);
        }
        release(to);
        E2eDriver::settle(300);
    }

private:
    void send(QPointF global, int phase)
    {
        QWidget* window = &m_driver.window();
        const QPoint local = window->mapFromGlobal(global.toPoint());
        auto sequence = QTest::touchEvent(window, touchScreen());
        if (phase == 0)
            sequence.press(0, local, window);
        else if (phase == 1)
            sequence.move(0, local, window);
        else
            sequence.release(0, local, window);
    }
    E2eDriver& m_driver;
};

// Where a caret at `offset` of `line` stands, in global coordinates, half a line down.
QPointF textPoint(CodeField* field, int line, int offset)
{
    field->layout().ensureLayout();
    const auto at = field->calculateTextPositionScreenOffset(
        CodeLinePosition{line, offset, mirt::engine::TextAffinity::downstream}, false);
    if (!at)
        throw E2eFailure(QStringLiteral("line %1 is not laid out").arg(line).toStdString());
    return *at + QPointF(0, field->layout().preferredLineHeight() / 2);
}

QString selectedText(CodeField* field)
{
    const auto selection = field->selection();
    const QStringList lines = field->codes().asString().split(QLatin1Char('\n'));
    const CodeLinePosition start = selection.start();
    const CodeLinePosition end = selection.end();
    if (start.index != end.index)
        return QStringLiteral("<lines %1 to %2>").arg(start.index).arg(end.index);
    return lines.value(start.index).mid(start.offset, end.offset - start.offset);
}

CodeSelectionHandle* shownHandle(CodeField* field, CodeSelectionHandle::Type type)
{
    for (CodeSelectionHandle* handle : field->findChildren<CodeSelectionHandle*>())
        if (handle->type() == type && handle->isVisible() && handle->isShownByFade() &&
            handle->opacity() > 0.99)
            return handle;
    return nullptr;
}

mirt::editor_tools::NoteEditorPrimaryToolbar* touchRow(E2eDriver& driver)
{
    const auto rows = driver.visible<mirt::editor_tools::NoteEditorPrimaryToolbar>(
        [](auto* row) { return row->height() > 0; });
    return rows.isEmpty() ? nullptr : rows.first();
}

mirt::editor_tools::TouchToolButton* rowButton(E2eDriver& driver, const QString& id)
{
    return driver.find<mirt::editor_tools::TouchToolButton>(
        [&](auto* button) {
            if (button->objectName() != id || !button->isEnabled())
                return false;
            // A button of the paged centre counts once its page is in view.
            QWidget* clip = button->parentWidget() ? button->parentWidget()->parentWidget()
                                                   : nullptr;
            const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
            return !clip ||
                   QRect(clip->mapToGlobal(QPoint(0, 0)), clip->size()).contains(shown.center());
        },
        QStringLiteral("the touch row's button %1").arg(id));
}

QPointF centreOf(QWidget* widget)
{
    return widget->mapToGlobal(QRectF(widget->rect()).center());
}

} // namespace

E2E_STAGE("touch_seed")
{
    driver.launch();
    mirt::core_bridge::NoteCreateArgs note;
    note.title = QStringLiteral("Touch");
    note.content = kTouchNote;
    bool done = false;
    std::exception_ptr failure;
    auto create = [&]() -> QCoro::Task<void> {
        try {
            (void)co_await mirt::core_bridge::coreApi().noteCreate(note);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<void> running = create();
    driver.waitFor([&] { return done; }, QStringLiteral("the touch note to be created"));
    if (failure)
        std::rethrow_exception(failure);
}

E2E_STAGE("touch_editing")
{
    driver.launch();
    driver.activate();
    const bool narrow = driver.variant().narrow();
    driver.clickItem(QStringLiteral("Touch"));
    driver.waitFor([&] { return driver.editorText().contains(QStringLiteral("buy milk")); },
                   QStringLiteral("the touch note to open"));
    CodeField* field = driver.editor();
    driver.waitUntilReachable(field);
    Finger finger(driver);

    // A tap places the caret and gives the editor the keyboard; a narrow window brings the touch
    // row in place of a soft keyboard.
    finger.tap(textPoint(field, kWordsLine, 2));
    driver.waitFor(
        [&] {
            return field->hasFocus() && field->selection().isCollapsed() &&
                   field->selection().extent().index == kWordsLine &&
                   field->selection().extentOffset == 2;
        },
        QStringLiteral("a tap to put the caret into \"alpha\""));
    if (narrow)
        driver.waitFor([&] { return touchRow(driver) != nullptr; },
                       QStringLiteral("the touch row after a touch"));
    driver.shot(QStringLiteral("tapped"));
    if (narrow) {
        // The cursor pad: the knob dragged by a finger floats a caret, which lands as the real one
        // further along when the finger lifts.
        finger.tap(centreOf(rowButton(driver, QStringLiteral("touch.cursor_panel"))));
        auto* panel = driver.find<mirt::editor_tools::NoteEditorSecondaryToolbar>(
            [](auto* p) { return p->knob() != nullptr && p->knob()->isVisible(); },
            QStringLiteral("the cursor pad"));
        QWidget* knob = panel->knob();
        driver.waitUntilReachable(knob);
        const QPointF from = centreOf(knob);
        finger.press(from);
        E2eDriver::settle(60);
        bool floated = false;
        for (int step = 1; step <= 12; ++step) {
            finger.move(from + QPointF(step * 4, 0));
            E2eDriver::settle(30);
            floated =
                floated || field->input().floatingCursorState().floatingCursorOffset.has_value();
        }
        driver.shot(QStringLiteral("floating-caret"));
        finger.release(from + QPointF(48, 0));
        E2E_CHECK(floated, "the knob's drag shows a floating caret");
        driver.waitFor(
            [&] {
                return !field->input().floatingCursorState().floatingCursorOffset.has_value() &&
                       field->selection().isCollapsed() &&
                       field->selection().extent().index == kWordsLine &&
                       field->selection().extentOffset > 2;
            },
            QStringLiteral("the floating caret to land further along (at %1)")
                .arg(field->selection().extentOffset));
        E2E_CHECK(driver.editorText().contains(QStringLiteral("alpha beta gamma delta")),
                  driver.editorText());
        E2eDriver::settle(600);
    }

    // A long press selects the word under the finger and hangs a handle under each end.
    finger.longPress(textPoint(field, kWordsLine, 8));
    driver.waitFor([&] { return selectedText(field) == QLatin1String("beta"); },
                   QStringLiteral("a long press to select \"beta\" (selected: \"%1\")")
                       .arg(selectedText(field)));
    CodeSelectionHandle* end = nullptr;
    driver.waitFor(
        [&] {
            end = shownHandle(field, CodeSelectionHandle::Type::right);
            return end != nullptr && shownHandle(field, CodeSelectionHandle::Type::left) != nullptr;
        },
        QStringLiteral("both selection handles after the long press"));
    driver.shot(QStringLiteral("long-pressed"));

    // The end handle, dragged along the line, takes the next word in.
    const QPointF target(textPoint(field, kWordsLine, 16).x() + 1, centreOf(end).y());
    finger.drag(centreOf(end), target);
    driver.waitFor([&] { return selectedText(field) == QLatin1String("beta gamma"); },
                   QStringLiteral("the dragged end handle to take \"gamma\" in (selected: \"%1\")")
                       .arg(selectedText(field)));
    E2E_CHECK(shownHandle(field, CodeSelectionHandle::Type::right) != nullptr,
              "the end handle stays after its drag");
    driver.shot(QStringLiteral("handle-dragged"));

    if (!narrow) {
        E2E_CHECK(touchRow(driver) == nullptr, "a wide window shows no touch row");
        // A tap elsewhere takes the handles away and leaves a caret.
        finger.tap(textPoint(field, kTaskLine, 8));
        driver.waitFor(
            [&] {
                return field->selection().isCollapsed() &&
                       shownHandle(field, CodeSelectionHandle::Type::right) == nullptr;
            },
            QStringLiteral("a tap to end the selection and its handles"));
        E2E_CHECK(field->codes().asString() == kTouchNote, field->codes().asString());
        return;
    }

    // The row's right action offers Copy for a selection; a touch on it copies.
    QGuiApplication::clipboard()->clear();
    finger.tap(centreOf(rowButton(driver, QStringLiteral("touch.right_action"))));
    driver.waitFor([] { return QGuiApplication::clipboard()->text() == QLatin1String("beta gamma"); },
                   QStringLiteral("the touch row's Copy to copy the selection (clipboard: \"%1\")")
                       .arg(QGuiApplication::clipboard()->text()));

    // A tap into the task gives the row its context tool; a touch on it checks the task.
    finger.tap(textPoint(field, kTaskLine, 8));
    driver.waitFor([&] { return field->selection().isCollapsed(); },
                   QStringLiteral("a tap to leave a caret in the task"));
    finger.tap(centreOf(rowButton(driver, QStringLiteral("editor.cmd.toggle_task"))));
    driver.waitFor(
        [&] { return driver.editorText().contains(QStringLiteral("- [x] buy milk")); },
        QStringLiteral("the row's Check task to check the task (text: %1)")
            .arg(driver.editorText()));
    driver.shot(QStringLiteral("task-checked"));

}

class TouchScenario final : public QObject {
    Q_OBJECT
private slots:
    void fingerSelectsAndFormats()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("touch_seed"));
        E2E_RUN(home, QStringLiteral("touch_editing"));
    }
};

E2E_REGISTER_SCENARIO(TouchScenario)
#include "touch_scenario.moc"

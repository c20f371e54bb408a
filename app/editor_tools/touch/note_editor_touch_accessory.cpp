#include "editor_tools/touch/note_editor_touch_accessory.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/editor_command_manager.h"
#include "commands/note_editor_command_palette_delegate.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_tools/touch/keyboard_state_manager.h"
#include "editor_tools/touch/note_editor_cursor_touchpad_adapter.h"
#include "editor_tools/touch/note_editor_toolbar_notifier.h"
#include "platform/frame_scheduler.h"
#include "platform/system_clock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace mirt::editor_tools {

NoteEditorTouchAccessory::NoteEditorTouchAccessory(editor::NoteEditorContent& content, Services services,
                                                   QWidget* parent)
    : QWidget(parent), m_content(content), m_services(std::move(services))
{
    setObjectName(QStringLiteral("NoteEditorTouchAccessory"));
    setFocusPolicy(Qt::NoFocus);
    platform::Clock* clock = m_services.clock;
    if (clock == nullptr) {
        // Declared before the notifier and the tracker, the owned clock is destroyed after them
        // and so outlasts both users.
        m_ownedClock = std::make_unique<platform::SystemClock>();
        clock = m_ownedClock.get();
    }
    editor::NoteEditorContentController& controller = content.controller();
    editor::NoteEditorContentEditingModel& editing = controller.editing();
    // Defaults are filled in only for a host that can run commands, and a handler the host
    // supplied is kept.
    if (m_services.scripts.runCommand) {
        const QPointer<editor::NoteEditorContentController> bound(&controller);
        if (!m_services.scripts.handleTextCommand) {
            // Each run is bound to the note open when it starts.
            m_services.scripts.handleTextCommand = [bound](QString command) -> QCoro::Task<std::optional<QString>> {
                // The QPointer is empty once the controller is deleted; the exception then reaches
                // whoever awaits the task.
                if (!bound)
                    throw std::runtime_error("the editor is gone; nothing was changed");
                co_return co_await bound->scriptTextCommand()(std::move(command));
            };
        }
        if (!m_services.scripts.openNoteId) {
            m_services.scripts.openNoteId = [bound]() -> std::optional<QString> {
                return bound ? bound->boundNoteId() : std::nullopt;
            };
        }
    }
    commands::EditorCommandManager& manager = controller.commandManager();
    // For callbacks stored outside this object: lock() gives null once m_alive has been destroyed
    // with it.
    const std::weak_ptr<bool> alive = m_alive;

    m_notifier = std::make_unique<NoteEditorToolbarNotifier>(
        *clock, NoteEditorToolbarNotifier::Platform{
                    .showSoftKeyboard = [] { QGuiApplication::inputMethod()->show(); },
                    .hideSoftKeyboard = [] { QGuiApplication::inputMethod()->hide(); },
                    .postFrame =
                        [frames = QPointer<platform::FrameScheduler>(&content.frames())](std::function<void()> fn) {
                            // With the scheduler gone the callback is dropped, not run at once.
                            if (frames)
                                frames->addPostFrameCallback(std::move(fn));
                        },
                });
    m_notifier->setOnRequestEditorFocus([&editing] { editing.requestEditorFocus(); });
    // These callbacks may use m_notifier unchecked: it is created first and, by member order,
    // destroyed after the tracker.
    m_tracker = std::make_unique<KeyboardStateManager>(
        *clock, KeyboardStateManager::Callbacks{
                    .onStart = [this](const KeyboardStateEvent& e) { m_notifier->onKeyboardStateStart(e); },
                    .onChange = [this](const KeyboardStateEvent& e) { m_notifier->onKeyboardStateChange(e); },
                    .onEnd = [this](const KeyboardStateEvent& e) { m_notifier->onKeyboardStateEnd(e); },
                    .onRebuild =
                        [this] {
                            // Null until the strip is built further down, and again once the
                            // destructor has deleted it.
                            if (m_strip != nullptr)
                                m_strip->rebuild();
                        },
                });
    m_rightAction = std::make_unique<PrimaryToolbarRightActionController>(m_services.clipboardReader);
    m_touchpad = std::make_unique<NoteEditorCursorTouchpadAdapter>(editing.contentAdapter(),
                                                                  editing.codeScrollController());
    commands::NoteEditorCommandPaletteDelegate* delegate = &controller.commandPaletteDelegate();
    std::function<void(const QString&)> dispatch = [delegate](const QString& id) { delegate->dispatchCommand(id); };
    m_runner = std::make_unique<TouchScriptCommandRunner>(
        m_services.scripts, m_notifier.get(), [dispatch] { dispatch(QStringLiteral("editor.cmd.find_replace")); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_strip = new NoteEditorToolbarWidget(
        {
            .notifier = *m_notifier,
            .manager = manager,
            .hostEvent = [this] { return m_tracker->buildEvent(); },
            .touchpadAdapter = m_touchpad.get(),
            .dispatch = dispatch,
            .rightAction = *m_rightAction,
            .scriptRunner = m_runner.get(),
            .buildCommandList = m_services.buildCommandList,
            .pictureDialog = m_services.pictureDialog,
            .commandSvg = m_services.commandSvg,
            .bottomMetrics =
                [this] {
                    const QWindow* handle = window() != nullptr ? window()->windowHandle() : nullptr;
                    return NoteEditorToolbarWidget::BottomMetrics{
                        .keyboardInset = m_platformInset * (handle ? handle->devicePixelRatio() : 1.0),
                        .bottomViewPadding = 0,
                        .devicePixelRatio = handle ? handle->devicePixelRatio() : 1.0,
                    };
                },
        },
        this);
    column->addWidget(m_strip);

    // The editing model's steady focus reports and reloads; the adapter's every change.
    editing.onFocusReported = [this, alive](bool focused) {
        if (!alive.lock())
            return;
        m_notifier->setEditorFocused(focused);
        if (focused)
            m_rightAction->onFirstFocusInSession();
    };
    editing.onContentReloaded = [this, alive](const QString& text) {
        if (alive.lock())
            m_rightAction->onNoteSessionStart(text);
    };
    m_valueListener = engine::makeListener([this, alive] {
        if (alive.lock())
            onValueChanged();
    });
    editing.contentAdapter().addListener(m_valueListener);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_rightAction->onAppLifecycleState(state); });
    // Text loaded before the reload callback was set would otherwise start no session.
    m_rightAction->onNoteSessionStart(editing.contentAdapter().text());

    if (editor::NoteEditorBodyCodeEditor* body = content.body(); body != nullptr && body->editor() != nullptr) {
        m_field = body->editor()->field();
        if (m_field) {
            m_field->installEventFilter(this);
            m_viewport = static_cast<engine::CodeField*>(m_field.data())->viewport();
            m_viewport->installEventFilter(this);
            // Focus gained before onFocusReported was set is picked up here.
            m_notifier->setEditorFocused(m_field->hasFocus());
        }
    }
    bindInputMethod();
}

// The base class would delete the strip only after the members it refers to are gone, so it is
// deleted here by hand. The editing callbacks and the listener are detached first, as the content
// lives on.
NoteEditorTouchAccessory::~NoteEditorTouchAccessory()
{
    *m_alive = false;
    editor::NoteEditorContentEditingModel& editing = m_content.controller().editing();
    editing.onFocusReported = nullptr;
    editing.onContentReloaded = nullptr;
    editing.contentAdapter().removeListener(m_valueListener);
    // The widgets go before the state they read.
    delete m_strip;
    m_strip = nullptr;
    m_notifier->dispose();
}

std::function<QWidget*(editor::NoteEditorContent&, QWidget*)>
NoteEditorTouchAccessory::factory(std::function<Services()> services)
{
    return [services = std::move(services)](editor::NoteEditorContent& content, QWidget* parent) -> QWidget* {
        // The services function runs anew for each editor; when it is empty the accessory gets
        // default Services and so no scripts.
        return new NoteEditorTouchAccessory(content, services ? services() : Services{}, parent);
    };
}

void NoteEditorTouchAccessory::bindInputMethod()
{
    QInputMethod* input = QGuiApplication::inputMethod();
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &NoteEditorTouchAccessory::onInputMethodRectangle);
    connect(input, &QInputMethod::visibleChanged, this, [this, input] {
        if (!m_touchMode)
            m_tracker->setKeyboardVisible(input->isVisible());
    });
}

void NoteEditorTouchAccessory::onInputMethodRectangle()
{
    // The keyboard's rectangle in window coordinates; the inset is what it covers of the window.
    const QRectF keyboard = QGuiApplication::inputMethod()->keyboardRectangle();
    const QWidget* win = window();
    // A window 800 high with the keyboard's top at 500 gives 300. A keyboard that starts below the
    // window would give a negative number and counts as 0, as does an empty rectangle.
    double inset = 0;
    if (win != nullptr && keyboard.isValid() && !keyboard.isEmpty())
        inset = std::max(0.0, double(win->height()) - keyboard.top());
    // Stored in touch mode too: the strip's metrics read it, and leaveTouchMode hands it to the
    // tracker.
    m_platformInset = inset;
    if (!m_touchMode)
        m_tracker->setBottomInset(inset);
}

bool NoteEditorTouchAccessory::isNarrow() const
{
    const QWidget* win = window();
    // A width of 599 is narrow, 600 is not.
    return win != nullptr && win->width() < kNarrowMaxWidth;
}

void NoteEditorTouchAccessory::enterTouchMode()
{
    if (m_touchMode || m_platformInset > 0 || !isNarrow())
        return;
    m_touchMode = true;
    m_tracker->setKeyboardVisible(true);
    m_tracker->setBottomInset(kStandInInset);
}

void NoteEditorTouchAccessory::leaveTouchMode()
{
    if (!m_touchMode)
        return;
    m_touchMode = false;
    m_notifier->closeToolbar();
    m_tracker->setKeyboardVisible(false);
    m_tracker->setBottomInset(m_platformInset);
}

void NoteEditorTouchAccessory::onValueChanged()
{
    commands::EditorCommandManager& manager = m_content.controller().commandManager();
    const commands::CodeLineEditingControllerAdapter& adapter = manager.contentAdapter();
    // The listener is not told what changed, so text, undo state and selection are all read
    // afresh.
    m_rightAction->onContentTextChanged(adapter.text());
    m_rightAction->syncUi(manager.canUndo(), adapter.selection());
}

bool NoteEditorTouchAccessory::eventFilter(QObject* watched, QEvent* event)
{
    // Watching does not consume: the event goes on to the editor whichever case ran.
    if (watched == m_field || watched == m_viewport) {
        switch (event->type()) {
        case QEvent::TouchBegin: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            // Touchpads can send TouchBegin as well and must not bring up the strip.
            if (touch->device() != nullptr && touch->device()->type() == QInputDevice::DeviceType::TouchScreen)
                enterTouchMode();
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press made up from a touch carries the touch screen as its device.
            const bool fromTouch = mouse->device() != nullptr &&
                                   mouse->device()->type() == QInputDevice::DeviceType::TouchScreen;
            // Without this test the press made from a touch would end the mode its TouchBegin had
            // just started.
            if (fromTouch)
                enterTouchMode();
            else
                leaveTouchMode();
            break;
        }
        case QEvent::KeyPress:
            leaveTouchMode();
            break;
        case QEvent::Resize:
            // The field can be resized while the window keeps its width, so the window is what is
            // measured.
            if (m_touchMode && !isNarrow())
                leaveTouchMode();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::editor_tools

/*
 * These tests press shortcut chords on widgets inside the application-wide shortcut layer and
 * check which command ids reach the bus. A fixture builds a window with the layer around a small
 * page, and key presses travel from the focused widget up through the layer to the window. Two
 * observers show the outcome: a handler on the bus lists dispatched ids, and an event filter on
 * the window counts presses the layer let through. The tests then vary what the layer consults,
 * namely the focus scope, the active modal surface, the recording flag and the user's saved
 * chords.
 */
#include "commands/chord_parser.h"
#include "commands/command_palette_bus.h"
#include "commands/command_palette_modal_shortcuts.h"
#include "commands/command_palette_root_shortcuts.h"
#include "commands/command_palette_shortcut_recording_notifier.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "commands/default_command_shortcuts_loader.h"
#include "commands/user_command_shortcuts_repository.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/modal_overlay.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace mirt::commands;
using mirt::platform::ProviderContainer;
using mirt::ui_kit::AppModalSurfaceId;

namespace {

// A small fixed set that most tests here run on, so their counts don't depend on the shipped
// defaults. "mod+j" and "mod+q" have to stay unbound: one test assigns the first as a user chord,
// another needs the second to pass through the layer.
const CommandChordMap kChords{
    {"editor.cmd.toggle_command_palette", "mod+shift+p"},
    {"editor.cmd.bold", "mod+b"},
    {"app.cmd.open_settings", "mod+,"},
    {"app.cmd.focus_note_list_search", "mod+shift+f"},
};

// Counts the key presses that bubble out of the layer to the window.
class PressCounter final : public QObject {
public:
    int presses = 0;

protected:
    // Returning false leaves the event to the window, so counting never changes what is being
    // measured. The modifier check matters because QTest::keyClick sends separate presses for
    // Ctrl, Shift and Alt before the real key. Without it "mod+shift+f" could count as three
    // presses instead of one.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Modifier keys pressed on their own are not chords.
        if (event->type() == QEvent::KeyPress &&
            !LogicalKey::isModifierKey(static_cast<QKeyEvent*>(event)->key()))
            ++presses;
        return false;
    }
};

// A window holding the application-wide layer around a page, a recording bus, and a documents
// root of its own.
struct LayerFixture {
    // The provider overrides come before the first read of the bindings, so the layer is built on
    // the test's defaults and temporary folder. The lambdas capture this, which ties the container
    // to this one fixture object.
    explicit LayerFixture(std::function<CommandChordMap()> defaults = [] { return kChords; })
    {
        container.overrideWith(userCommandShortcutsRepositoryProvider, [this](ProviderContainer&) {
            return std::make_unique<UserCommandShortcutsRepository>([this] { return root.path(); });
        });
        // defaults is captured by value because the provider may call it after the constructor's
        // parameter is gone. The repository is read from the same container, so it resolves to the
        // override above and saved chords land under root.
        container.overrideWith(commandShortcutBindingsProvider, [defaults](ProviderContainer& c) {
            return std::make_unique<CommandShortcutBindingsNotifier>(
                defaults, c.read(userCommandShortcutsRepositoryProvider));
        });
        // The handler notes the id and does nothing else, so a test can fire any chord without a
        // real command running.
        container.read(commandPaletteBusProvider)
            .registerHandler(QStringLiteral("recorder"),
                             makeCommandHandler([this](const CommandExecuteRequest& request) {
                                 dispatched << request.commandId;
                                 return true;
                             }));
        window.resize(500, 400);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The page is made inside the layer's builder callback, which also fills page, field and
        // list. Tests use these pointers right after construction, so the layer has to have run
        // the builder by then.
        layer = new CommandPaletteRootShortcuts(container, [this] {
            page = new QWidget;
            auto* pageColumn = new QVBoxLayout(page);
            field = new QLineEdit;
            list = new QListWidget;
            list->addItem(QStringLiteral("A note"));
            pageColumn->addWidget(field);
            pageColumn->addWidget(list);
            return page;
        });
        column->addWidget(layer);
        // The filter sits on the window, outside the layer. A press that the focused widget or the
        // layer accepts stops there and is never counted.
        window.installEventFilter(&outside);
        window.show();
        // A widget gets real keyboard focus only in the active window, so focus() depends on this.
        QApplication::setActiveWindow(&window);
    }

    // QTRY_VERIFY returns from this helper only. On a timeout the failure is recorded, but the
    // calling test goes on to its next line.
    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(widget->hasFocus());
    }

    // Members are destroyed from the bottom up, so the order here matters. The window goes first
    // and takes the layer with it, then the container the layer was built with, and the temporary
    // folder last.
    QTemporaryDir root;
    ProviderContainer container;
    QWidget window;
    QStringList dispatched;
    PressCounter outside;
    CommandPaletteRootShortcuts* layer = nullptr;
    QWidget* page = nullptr;
    QLineEdit* field = nullptr;
    QListWidget* list = nullptr;
};

// The shifted symbol a US keyboard reports for Shift with a digit or punctuation key.
int reportedKey(Qt::Key key, bool shift)
{
    if (!shift)
        return key;
    // The parser yields the unshifted key, while a keyboard event carries the shifted symbol. For
    // "mod+shift+/" the parsed key is Key_Slash and the event sent has Key_Question; Shift with
    // Tab becomes Key_Backtab. Letters fall through to default, since Qt reports the same key code
    // for them with or without Shift.
    switch (key) {
    case Qt::Key_1:
        return Qt::Key_Exclam;
    case Qt::Key_2:
        return Qt::Key_At;
    case Qt::Key_3:
        return Qt::Key_NumberSign;
    case Qt::Key_4:
        return Qt::Key_Dollar;
    case Qt::Key_5:
        return Qt::Key_Percent;
    case Qt::Key_6:
        return Qt::Key_AsciiCircum;
    case Qt::Key_7:
        return Qt::Key_Ampersand;
    case Qt::Key_8:
        return Qt::Key_Asterisk;
    case Qt::Key_9:
        return Qt::Key_ParenLeft;
    case Qt::Key_0:
        return Qt::Key_ParenRight;
    case Qt::Key_Minus:
        return Qt::Key_Underscore;
    case Qt::Key_Equal:
        return Qt::Key_Plus;
    case Qt::Key_BracketLeft:
        return Qt::Key_BraceLeft;
    case Qt::Key_BracketRight:
        return Qt::Key_BraceRight;
    case Qt::Key_Backslash:
        return Qt::Key_Bar;
    case Qt::Key_Semicolon:
        return Qt::Key_Colon;
    case Qt::Key_Apostrophe:
        return Qt::Key_QuoteDbl;
    case Qt::Key_Comma:
        return Qt::Key_Less;
    case Qt::Key_Period:
        return Qt::Key_Greater;
    case Qt::Key_Slash:
        return Qt::Key_Question;
    case Qt::Key_QuoteLeft:
        return Qt::Key_AsciiTilde;
    case Qt::Key_Tab:
        return Qt::Key_Backtab;
    default:
        return key;
    }
}

// Presses a chord text on a widget as the keyboard would report it.
void pressChord(QWidget* widget, const QString& chord, bool autoRepeat = false)
{
    const auto activator = ChordParser::tryParse(chord);
    // Leaves the helper on a text that can't be parsed, so the dereferences below only see a
    // parsed chord.
    QVERIFY2(activator.has_value(), qPrintable(chord));
    const int key = reportedKey(activator->key.qtKey(), activator->shift);
    const Qt::KeyboardModifiers modifiers = activator->qtModifiers();
    // keyClick can't mark a press as repeated and would add modifier presses and a release. A held
    // key is therefore imitated by one hand-made press with the auto-repeat flag set.
    if (autoRepeat) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(widget, &press);
        return;
    }
    QTest::keyClick(widget, Qt::Key(key), modifiers);
}

// The engine's editor over its own controller; the one place this test names engine types.
struct CodeEditorHost {
    using CodeLineEditingControllerImpl = mirt::engine::CodeLineEditingControllerImpl;
    using CodeEditor = mirt::engine::CodeEditor;
    std::unique_ptr<CodeLineEditingControllerImpl> controller =
        std::make_unique<CodeLineEditingControllerImpl>();
    mirt::engine::CodeScrollController scroll;

    QWidget* build()
    {
        controller->setText(QStringLiteral("# Title\n\n- [ ] task\n"));
        auto* editor = new CodeEditor(controller.get(), &scroll);
        // Keys are sent to this inner widget, not to the editor around it, because it is the one
        // that takes the focus.
        focusTarget = editor->field();
        return editor;
    }
    QWidget* focusTarget = nullptr;
};

} // namespace

// Reading both observers together tells three outcomes apart. An id in dispatched with no outside
// press means the chord ran, an outside press with no id means it was left alone, and neither
// means it was swallowed.
class ShortcutLayersTest : public QObject {
    Q_OBJECT

private slots:
    // The letters typed after the chord show that the layer leaves plain text to the field, and
    // the exact field text shows that the chord itself inserted nothing.
    void aChordInATextFieldDispatchesOnce()
    {
        LayerFixture f;
        f.focus(f.field);
        pressChord(f.field, QStringLiteral("mod+shift+p"));
        QTest::keyClicks(f.field, QStringLiteral("abc"));
        QCOMPARE(f.dispatched, QStringList{QStringLiteral("editor.cmd.toggle_command_palette")});
        QCOMPARE(f.field->text(), QStringLiteral("abc"));
        QCOMPARE(f.outside.presses, 0);
    }

    void editorChordsWaitForTheEditorScope()
    {
        LayerFixture f;
        auto& focus = f.container.read(commandShortcutFocusScopeProvider);
        focus.setNoteListFocused(true);
        f.focus(f.list);
        pressChord(f.list, QStringLiteral("mod+b"));
        QVERIFY(f.dispatched.isEmpty());
        // Not consumed: it passed the layer on its way out.
        QCOMPARE(f.outside.presses, 1);
        pressChord(f.list, QStringLiteral("mod+shift+f"));
        QCOMPARE(f.dispatched, QStringList{QStringLiteral("app.cmd.focus_note_list_search")});

        focus.setNoteListFocused(false);
        // Only the notifier changes here; the keyboard focus stays in the list. The same "mod+b"
        // now dispatches, so the layer goes by the reported scope and not by which widget holds
        // the focus.
        focus.setEditorFocused(true);
        pressChord(f.list, QStringLiteral("mod+b"));
        QCOMPARE(f.dispatched.last(), QStringLiteral("editor.cmd.bold"));
    }

    void openSurfacesNarrowWhatDispatches()
    {
        LayerFixture f;
        f.container.read(commandShortcutFocusScopeProvider).setEditorFocused(true);
        auto& modal = f.container.read(mirt::ui_kit::appModalLayerCoordinatorProvider);
        // The palette surface over the page, with its own layer, as the modal layer shows it.
        auto* overlay = new mirt::ui_kit::ModalOverlay(f.layer);
        auto* search = new QLineEdit;
        overlay->setSurface(new CommandPaletteModalShortcuts(f.container, search),
                            [](const QRect& area, const QWidget&) {
                                return QRect(area.center() - QPoint(100, 20), QSize(200, 40));
                            });
        auto opened = modal.requestOpen(AppModalSurfaceId::commandPalette,
                                        []() -> QCoro::Task<> { co_return; });
        QTRY_VERIFY(modal.activeSurfaceId() == AppModalSurfaceId::commandPalette);
        overlay->open();
        f.focus(search);

        for (const char* chord : {"mod+shift+p", "mod+b", "mod+,", "mod+shift+f"})
            pressChord(search, QString::fromLatin1(chord));
        // Of the four chords only the palette toggle is let through to the bus while the palette
        // is the active surface. The other three pass out to the window, although the editor scope
        // is still set.
        QCOMPARE(f.dispatched, QStringList{QStringLiteral("editor.cmd.toggle_command_palette")});
        QCOMPARE(f.outside.presses, 3);

        overlay->close();
        modal.notifyClosed(AppModalSurfaceId::commandPalette);
        auto settings = modal.requestOpen(AppModalSurfaceId::desktopSettings,
                                          []() -> QCoro::Task<> { co_return; });
        QTRY_VERIFY(modal.activeSurfaceId() == AppModalSurfaceId::desktopSettings);
        f.focus(f.field);
        f.dispatched.clear();
        for (const char* chord : {"mod+shift+p", "mod+b", "mod+,"})
            pressChord(f.field, QString::fromLatin1(chord));
        QVERIFY(f.dispatched.isEmpty());
        // The outside count isn't reset between the two halves: 3 presses from the palette half
        // plus 3 under settings make 6. With settings active even the palette toggle is left
        // alone.
        QCOMPARE(f.outside.presses, 6);
    }

    void overlaysLieInsideTheRootLayer()
    {
        LayerFixture f;
        auto* overlay = new mirt::ui_kit::ModalOverlay(f.layer);
        auto* input = new QLineEdit;
        overlay->setSurface(input, [](const QRect& area, const QWidget&) {
            return QRect(area.topLeft(), QSize(200, 30));
        });
        overlay->open();
        f.focus(input);
        pressChord(input, QStringLiteral("mod+,"));
        QCOMPARE(f.dispatched, QStringList{QStringLiteral("app.cmd.open_settings")});
        // While the pages are not shown, their layer binds nothing.
        f.layer->hide();
        pressChord(input, QStringLiteral("mod+,"));
        QCOMPARE(f.dispatched.size(), 1);
        overlay->close();
    }

    void recordingSwallowsBoundChords()
    {
        LayerFixture f;
        f.container.read(commandPaletteShortcutRecordingProvider).setActive(true);
        f.focus(f.field);
        // No editor scope is set, so "mod+b" wouldn't dispatch anyway, yet it is swallowed like
        // the others. While recording, being bound is enough to be consumed; the unbound "mod+q"
        // below still gets out.
        for (const char* chord : {"mod+shift+p", "mod+b", "mod+,"})
            pressChord(f.field, QString::fromLatin1(chord));
        QVERIFY(f.dispatched.isEmpty());
        QCOMPARE(f.outside.presses, 0);
        pressChord(f.field, QStringLiteral("mod+q"));
        QCOMPARE(f.outside.presses, 1);
    }

    void aHeldChordDispatchesOnEachRepeat()
    {
        LayerFixture f;
        f.focus(f.field);
        pressChord(f.field, QStringLiteral("mod+,"));
        pressChord(f.field, QStringLiteral("mod+,"), true);
        pressChord(f.field, QStringLiteral("mod+,"), true);
        // One ordinary press plus two repeats.
        QCOMPARE(f.dispatched.size(), 3);
    }

    void aSavedUserChordTakesEffectAtTheNextPress()
    {
        LayerFixture f;
        f.container.read(commandShortcutFocusScopeProvider).setEditorFocused(true);
        f.focus(f.field);
        auto& bindings = f.container.read(commandShortcutBindingsProvider);
        // An empty result means the chord was saved with no conflict. The user chord replaces the
        // default: "mod+j" now runs bold, while "mod+b" runs nothing and accounts for the single
        // outside press.
        QCOMPARE(bindings.setUserChord(QStringLiteral("mod+j"), QStringLiteral("editor.cmd.bold")),
                 std::nullopt);
        pressChord(f.field, QStringLiteral("mod+j"));
        pressChord(f.field, QStringLiteral("mod+b"));
        QCOMPARE(f.dispatched, QStringList{QStringLiteral("editor.cmd.bold")});
        QCOMPARE(f.outside.presses, 1);
    }

    // Every default chord, pressed in a focused code editor, reaches the bus exactly once.
    void everyDefaultChordLeavesTheCodeEditor()
    {
        CodeEditorHost host;
        QWidget* editorWidget = nullptr;
        LayerFixture f([] { return DefaultCommandShortcutsLoader::load(); });
        // The editor replaces the sample page inside the layer.
        editorWidget = host.build();
        editorWidget->setParent(f.page);
        f.page->layout()->addWidget(editorWidget);
        editorWidget->show();
        f.container.read(commandShortcutFocusScopeProvider).setEditorFocused(true);
        f.focus(host.focusTarget);

        const CommandChordMap defaults = DefaultCommandShortcutsLoader::load();
        // Guards against a default list that loads empty or cut short, which would let the loop
        // below pass with little or nothing checked.
        QVERIFY(defaults.size() > 30);
        QStringList failures;
        for (const auto& [id, chord] : defaults) {
            f.dispatched.clear();
            pressChord(host.focusTarget, chord);
            // The whole list is compared, so a chord that fires twice or reaches a different
            // command fails as well as one the editor kept. Failures are collected so that one run
            // names every bad chord.
            if (f.dispatched != QStringList{id})
                failures << chord + QStringLiteral(" gave ") + f.dispatched.join(u',');
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        QCOMPARE(f.outside.presses, 0);
    }
};

// The test class is declared in this .cpp file, so its moc output has to be included below, after
// the class, for the Q_OBJECT code to be compiled.
MIRT_REGISTER_QTEST(ShortcutLayersTest)

#include "shortcut_layers_test.moc"

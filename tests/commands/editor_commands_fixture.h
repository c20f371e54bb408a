/*
 * Builds a live editor for command tests: an offscreen code editor shows one controller, and the
 * command manager works on that same controller through an adapter. What the manager hands to the
 * template session, the task tool or the footnote tool lands in fakes, whose public fields a test
 * sets to choose answers and reads to see the calls. Templates and the move to the document end
 * still act on the real controller, so text and selection can be checked too. Construction ends
 * with a flush; a test calls flush again when later events and a frame have to be processed.
 */
#pragma once
// A real note editor controller shown in a real code field offscreen, with the command
// manager over it. The template session and the task and footnote tools are recording fakes:
// the manager only hands work to them.

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/editor_command_manager.h"
#include "core_bridge/core_lib_api.h"
#include "editor/code_line_editing_controller_adapter.h"
#include "editor/code_line_offset_utils.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/model/code_line_extension.h"
#include "editor_engine/model/memory_code_clipboard.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "platform/fake_clock.h"
#include "platform/frame_scheduler.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>

namespace mirt::testing {

// "line 0", "line 1", … joined by line breaks.
inline QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // No break follows the last line: a count of 3 gives 20 characters, three times 6 plus 2
    // breaks, and a count of 0 gives an empty string.
    return lines.join(u'\n');
}


// Records what it is asked; a hole template is inserted with its holes dropped, so the text
// shows that it arrived.
class RecordingTemplateSession final : public commands::TemplateSessionManager {
public:
    struct Applied {
        QString text;
        std::optional<QString> linePrefix;
        bool useNumberedPrefix = false;
        // Extent of the selection when the request came in, read before the text is inserted; -1
        // marks a record that was not filled in.
        int caretBefore = -1;
        bool operator==(const Applied&) const = default;
    };

    [[nodiscard]] bool hasPlaceholders() const override { return holes > 0; }
    [[nodiscard]] bool isActive() const override { return holes > 0; }
    void applyTemplateAtSelection(commands::CodeLineEditingControllerAdapter& adapter,
                                  const QString& text, const std::optional<QString>& linePrefix,
                                  bool useNumberedPrefix) override
    {
        // Recorded before the edit below, since that edit replaces the very selection the offset
        // is read from, and with the holes still in the text. The prefix and the numbering flag
        // are noted but not applied.
        applied.append({text, linePrefix, useNumberedPrefix, adapter.selection().extentOffset});
        if (controller) {
            QString plain = text;
            // Just the bare form is dropped, from ${1} to ${9}: [${1}] goes in as [], while a
            // named hole such as {$1:url} stays in the text.
            for (char digit = '1'; digit <= '9'; ++digit)
                plain.remove(u"${"_qs + QChar::fromLatin1(digit) + u'}');
            controller->replaceSelection(plain);
        }
    }
    void next(commands::CodeLineEditingControllerAdapter&) override { calls << u"next"_qs; }
    void prev(commands::CodeLineEditingControllerAdapter&) override { calls << u"prev"_qs; }
    void removePlaceholders(commands::CodeLineEditingControllerAdapter&) override
    {
        calls << u"remove"_qs;
    }
    [[nodiscard]] bool canNextAtCursor(const engine::TextSelection&) const override
    {
        return holes > 1;
    }

    // Not owned. While it is null a template is recorded but nothing is inserted.
    engine::CodeLineEditingController* controller = nullptr;
    // Set by the test; applying a template leaves it alone. 0 means inactive, 1 means active
    // without a next hole, 2 or more means active with one.
    int holes = 0;
    QList<Applied> applied;
    QStringList calls;
};

class FakeTaskManager final : public commands::TaskManager {
public:
    [[nodiscard]] commands::TaskState
    calculateTaskState(const QList<core_bridge::AstTag>&) const override
    {
        return state;
    }
    // Notes the wanted value but leaves state as it is, so calculateTaskState goes on answering
    // what the test put there.
    void toggleTaskListMarker(const QList<core_bridge::AstTag>&, bool checked) override
    {
        toggledTo.append(checked);
    }

    commands::TaskState state;
    QList<bool> toggledTo;
};

class FakeFootnoteManager final : public commands::FootnoteContextManager {
public:
    [[nodiscard]] commands::FootnoteContextState
    resolve(const QList<core_bridge::AstTag>&) const override
    {
        return context;
    }
    // The answer comes from moves, as in the two jumps below; the selection stays where it is even
    // when that is true.
    bool gotoReference(const QList<core_bridge::AstTag>&) override
    {
        calls << u"gotoReference"_qs;
        return moves;
    }
    bool gotoDefinition(const QList<core_bridge::AstTag>&) override
    {
        calls << u"gotoDefinition"_qs;
        return moves;
    }
    bool jumpToDefinitionLabel(const QString& label) override
    {
        calls << u"jump:"_qs + label;
        return moves;
    }
    [[nodiscard]] std::optional<QString>
    buildAddDefinitionTemplateSource(const QList<core_bridge::AstTag>&) const override
    {
        return addTemplate;
    }
    // Unlike the jumps this really moves the caret, so a template applied afterwards records the
    // end of the text as its caretBefore. The adapter must be set before this runs; the fixture
    // does so while it is built.
    void moveSelectionToDocumentEnd() override
    {
        calls << u"toEnd"_qs;
        adapter->setSelection(engine::TextSelection::collapsed(int(adapter->text().size())));
    }

    commands::CodeLineEditingControllerAdapter* adapter = nullptr;
    commands::FootnoteContextState context;
    std::optional<QString> addTemplate;
    bool moves = false;
    QStringList calls;
};

// The editor, offscreen, 20-pixel rows; the manager over it with recording messages.
struct EditorCommandsFixture {
    // With `highlight` the controller is analysed by `core` as it paints.
    explicit EditorCommandsFixture(const QString& text, core_bridge::CoreLibApi* core = nullptr,
                                   bool highlight = false, QSize size = {400, 300})
        : ownedController(
              highlight && core ? std::make_unique<editor::VeskoCodeEditingController>(
                         text, *core, [](const QList<core_bridge::AstTag>&) {},
                         [](const QList<editor::MarkdownHeading>&) {})
                   : std::make_unique<editor::VeskoCodeEditingController>(text)),
          controller(*ownedController), adapter(controller)
    {
        engine::CodeEditorStyle style;
        // 10 times 2 gives the row height, so the default editor height of 300 has room for at
        // most 15 whole rows.
        style.fontSize = 10;
        style.fontHeight = 2;
        style.textColor = QColor(Qt::black);
        editor = std::make_unique<engine::CodeEditor>(&controller, &scroll, style);
        editor->resize(size);
        editor->show();
        // The engine's cut and plain paste use the same clipboard as copy.
        controller.setClipboard(clipboard);
        templates.controller = &controller;
        auto task = std::make_unique<FakeTaskManager>();
        auto footnote = std::make_unique<FakeFootnoteManager>();
        // Plain pointers are taken before ownership moves into the collaborators below, so that
        // tests can still reach the two fakes.
        tasks = task.get();
        footnotes = footnote.get();
        footnotes->adapter = &adapter;
        // A core passed with highlight off still goes to the manager, although the controller is
        // built without it. The callbacks capture this, which relies on the fixture staying at one
        // address; its unique_ptr members and declared destructor make it neither copyable nor
        // movable.
        manager = std::make_unique<commands::EditorCommandManager>(
            commands::EditorCommandManager::Collaborators{
                .contentController = controller,
                .contentAdapter = adapter,
                .codeScrollController = scroll,
                .templateManager = templates,
                .core = core ? *core : noCore,
                .taskManager = std::move(task),
                .footnoteManager = std::move(footnote),
                .onRichPaste = [this]() -> QCoro::Task<bool> { co_return richPaste(); },
                .onErrorMessage = [this](const QString& text) { errors << text; },
                .onInfoMessage = [this](const QString& text) { infos << text; },
                .clipboard = clipboard,
                .clock = &clock,
            });
        flush();
    }
    // Runs before the members are destroyed, so the call still finds the controller, the adapter
    // and the editor alive.
    ~EditorCommandsFixture() { manager->disposeToolbarContextUi(); }

    [[nodiscard]] engine::CodeField* field() const { return editor->field(); }
    // Posted events go out first, so that changes they cause are already there when the frame is
    // run.
    void flush() const
    {
        QCoreApplication::sendPostedEvents();
        field()->flushFrame();
    }
    [[nodiscard]] engine::TextSelection selection() const { return adapter.selection(); }
    // The extent may be smaller than the base: select(5, 2) is a backwards selection with its
    // moving end at 2.
    void select(int base, int extent) { adapter.setSelection({base, extent}); }

    core_bridge::CoreLibApi noCore;
    // Members are initialised in the order of declaration, so this must stay ahead of controller
    // and adapter, which are made from the object it owns.
    std::unique_ptr<editor::VeskoCodeEditingController> ownedController;
    editor::VeskoCodeEditingController& controller;
    editor::CodeLineEditingControllerAdapter adapter;
    engine::CodeScrollController scroll;
    std::unique_ptr<engine::CodeEditor> editor;
    std::shared_ptr<engine::MemoryCodeClipboard> clipboard =
        std::make_shared<engine::MemoryCodeClipboard>();
    platform::FakeClock clock{0};
    RecordingTemplateSession templates;
    FakeTaskManager* tasks = nullptr;
    FakeFootnoteManager* footnotes = nullptr;
    // Read at the time of each rich paste, so a test may replace it after construction.
    std::function<bool()> richPaste = [] { return false; };
    QStringList errors;
    QStringList infos;
    // Declared last so that it is destroyed first, while the members handed to it still exist.
    std::unique_ptr<commands::EditorCommandManager> manager;
};

} // namespace mirt::testing

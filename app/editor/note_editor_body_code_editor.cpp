/*
 * Hosts the engine's code editor as the body of a note and keeps its look in step with the text
 * size, the theme and the note's deleted state. The constructor does the wiring that lasts:
 * layout, shortcut handling, the paste override and the subscriptions. What depends on size or
 * theme goes through rebuild(), which runs at the end of construction, directly on a text size
 * change, and through the event queue on a palette or font change.
 */
#include "editor/note_editor_body_code_editor.h"

#include "commands/editor_command_manager.h"
#include "editor/markdown_fonts.h"
#include "editor/note_editor_code_theme.h"
#include "editor/note_editor_font_size_notifier.h"
#include "editor/note_editor_host_shortcut_bindings.h"
#include "editor/note_editor_notifier.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/default_code_line_number.h"
#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QVBoxLayout>

namespace mirt::editor {

// m_inputs must be initialised before m_editor, which takes the controllers from the member after
// `inputs` has been moved into it. The struct holds references, so the objects behind them have to
// outlive this widget.
NoteEditorBodyCodeEditor::NoteEditorBodyCodeEditor(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)),
      m_editor(new engine::CodeEditor(&m_inputs.controller, &m_inputs.scrollController, {},
                                      nullptr, this))
{
    setObjectName(QStringLiteral("NoteEditorBodyCodeEditor"));
    m_editor->setObjectName(QStringLiteral("note-editor-code-root"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_editor);

    m_editor->setPadding(QMargins(0, 0, 8, 100));
    m_editor->setSeparatorWidth(kGutterGap);
    m_editor->setWordWrap(true);
    m_editor->field()->input().setFloatingCursorUseVisualBoundsForEdgeScroll(true);
    using engine::CodeShortcutType;
    // Tab, Shift-Tab and Enter reach the template placeholders through the host bindings set
    // below, so the engine's own indent, outdent and new line are switched off; otherwise one key
    // would have two handlers.
    m_editor->setDisabledCoreShortcutTypes({CodeShortcutType::indent, CodeShortcutType::outdent,
                                            CodeShortcutType::newLine,
                                            CodeShortcutType::singleLineComment,
                                            CodeShortcutType::multiLineComment});
    // The callbacks handed to the editor below capture this raw pointer, so the command manager
    // must stay alive as long as the editor can call them.
    commands::EditorCommandManager* manager = &m_inputs.commandManager;
    m_editor->setHostShortcutBindings(buildNoteEditorHostShortcutBindings(
        m_inputs.contentAdapter, m_inputs.controller, m_inputs.templateKeyHandler,
        [manager](bool toEnd) {
            if (toEnd)
                manager->scrollToBottom();
            else
                manager->scrollToTop();
        }));
    m_editor->setShortcutOverrideActions(buildNoteEditorPasteOverrideActions(
        m_inputs.pasteAssets, [manager] { manager->pastePlainText(); }));

    connect(&m_inputs.fontSize, &platform::NotifierBase::changed, this,
            &NoteEditorBodyCodeEditor::rebuild);
    // The note state also changes for its content, title or save status, so read-only is set just
    // when it really differs.
    connect(&m_inputs.noteState, &platform::NotifierBase::changed, this, [this] {
        if (m_editor->readOnly() != isNoteDeleted())
            m_editor->setReadOnly(isNoteDeleted());
    });
    // A new language touches the hint alone; a full rebuild here would replace the gutter for
    // nothing.
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] {
                m_editor->setHint(platform::localized("Title and body…", "标题和正文…"));
            });
    rebuild();
}

NoteEditorBodyCodeEditor::~NoteEditorBodyCodeEditor() = default;

// Without a loaded note detail the answer is false, so the editor stays writable until a detail
// with a deletion time arrives.
bool NoteEditorBodyCodeEditor::isNoteDeleted() const
{
    const auto& detail = m_inputs.noteState.state().noteDetail;
    return detail && detail->deletedAt.has_value();
}

double NoteEditorBodyCodeEditor::lineNumberFontSize() const
{
    return m_inputs.fontSize.state() * kLineNumberScale;
}

void NoteEditorBodyCodeEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Rebuilt after the theme change has finished polishing every widget: a rebuild replaces
    // the gutter, which must not go away while the style walks the widgets. A chosen font
    // changes the theme's family but not its palette: the body text follows it too.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        // A theme switch can send both a palette and a font event; the flag folds them into one
        // rebuild.
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        // With `this` as the context object, Qt drops the queued call if the widget is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the rebuild, so a change event raised while it runs can queue
                // another one.
                m_rebuildQueued = false;
                rebuild();
            },
            Qt::QueuedConnection);
    }
}

void NoteEditorBodyCodeEditor::rebuild()
{
    const ui_kit::AppTheme theme = m_inputs.theme ? m_inputs.theme() : ui_kit::AppThemeNotifier::of(this);
    const int size = m_inputs.fontSize.state();
    const QFont body = theme.font(ui_kit::AppTextRole::bodyMedium);
    const QColor textColor = theme.scheme.onSurface;
    m_inputs.controller.setBrightness(theme.brightness);
    // The same two cached maps on every build: the controller keeps its colourer.
    m_inputs.controller.initCodeTheme(&cachedNoteEditorCodeThemeLight(),
                                      &cachedNoteEditorCodeThemeDark());

    engine::CodeEditorStyle style;
    style.fontSize = size;
    style.fontFamily = body.family();
    style.fontFamilyFallback = theme.fontFallbacks;
    style.fontHeight = kLineHeightFactor;
    style.textColor = textColor;
    m_editor->setStyle(style);
    m_editor->setHint(platform::localized("Title and body…", "标题和正文…"));
    m_editor->setReadOnly(isNoteDeleted());

    const double numberSize = lineNumberFontSize();
    const auto onNotifier = m_inputs.onLineNumberNotifier;
    // Size, colour and callback are copied into the builder, so a gutter shows the values of the
    // rebuild that installed it; a new text size or theme needs a new builder.
    m_editor->setIndicatorBuilder([numberSize, textColor, onNotifier](
                                      engine::CodeLineEditingController& controller,
                                      engine::CodeChunkController&,
                                      engine::CodeIndicatorNotifier& notifier,
                                      const engine::CodeTextStyle& textStyle) -> QWidget* {
        if (onNotifier)
            onNotifier(&notifier);
        auto* gutter = new engine::DefaultCodeLineNumber(&controller, &notifier);
        gutter->setObjectName(QStringLiteral("NoteEditorLineNumbers"));
        QFont font(QString::fromLatin1(MarkdownFonts::kWideCodeFamily));
        // QFont takes whole pixels above zero: a text size of 16 gives 12.8, drawn at 13, and the
        // lower bound of 1 covers tiny sizes.
        font.setPixelSize(std::max(1, int(std::lround(numberSize))));
        QColor dim = textColor;
        // 128 of 255 is about half opacity, which sets the other line numbers back from the
        // focused one in full colour.
        dim.setAlpha(128);
        gutter->setTextStyle({font, textStyle.height, dim});
        QFont bold = font;
        bold.setWeight(QFont::Bold);
        gutter->setFocusedTextStyle({bold, textStyle.height, textColor});
        return gutter;
    });
}

} // namespace mirt::editor

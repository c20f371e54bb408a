/*
 * Hosts a YAML code field and reports its text, its parsed map or its parse error through
 * callbacks. An edit runs from the controller's listener through a restartable timer to the
 * parser, and the result is delivered in a later event loop turn. Two flags guard that path: one
 * mutes changes the program makes, the other records that the user has typed, after which the
 * host's text no longer replaces the field's. Zero-delay timers bound to the widget carry the
 * deferred steps, so they lapse when it is destroyed.
 */
#include "properties/json_yaml_source_editor.h"

#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_line_span.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "properties/json_editor_theme.h"
#include "properties/meta_yaml_serializer.h"
#include "properties/yaml_source_span_builder.h"
#include "ui_kit/app_style.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::properties {

JsonYamlSourceEditor::JsonYamlSourceEditor(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    m_dark = JsonEditorTheme(this).isDark();
    // The lambda reads m_dark on each build, so spans built after a theme change take the new
    // colours without replacing the controller.
    m_controller = std::make_unique<engine::SpanBuildingCodeLineEditingController>(
        [this](int, const engine::CodeLine&, const engine::CodeLineSpan& span,
               const engine::CodeTextStyle&) { return YamlSourceSpanBuilder::build(span, m_dark); });
    m_controller->setText(m_options.text);
    // Read back from the controller rather than from the options, so later comparisons use the
    // text in the controller's own form.
    m_lastSeenText = m_controller->text();
    m_scroll = std::make_unique<engine::CodeScrollController>();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new engine::CodeEditor(m_controller.get(), m_scroll.get(), engine::CodeEditorStyle{}, nullptr, this);
    m_editor->setObjectName(QStringLiteral("json_yaml_source_field"));
    m_editor->setReadOnly(!m_options.enabled);
    layout->addWidget(m_editor);
    applyStyle();

    m_parseTimer.setSingleShot(true);
    m_parseTimer.setInterval(kParseDelayMs);
    connect(&m_parseTimer, &QTimer::timeout, this, &JsonYamlSourceEditor::runParse);

    m_listener = engine::makeListener([this] { onEditorChanged(); });
    m_controller->addListener(m_listener);
    m_editor->field()->installEventFilter(this);

    // After the first frame: program changes end and the text as given is parsed once.
    QTimer::singleShot(0, this, [this] {
        m_suppress = false;
        scheduleParse(true);
    });
}

// The listener goes first, so that no change reaches a half-destroyed editor. The view is deleted
// by hand because child widgets otherwise live until the QWidget destructor, which runs after the
// members m_controller and m_scroll are gone.
JsonYamlSourceEditor::~JsonYamlSourceEditor()
{
    m_parseTimer.stop();
    m_controller->removeListener(m_listener);
    // The view goes before the controllers it reads.
    delete m_editor;
    m_editor = nullptr;
}

void JsonYamlSourceEditor::applyStyle()
{
    const JsonEditorTheme theme(this);
    m_dark = theme.isDark();
    const QFont font = theme.sourceMonoFont();
    engine::CodeEditorStyle style;
    // pixelSize() is -1 for a font sized in points, hence the fallback.
    style.fontSize = font.pixelSize() > 0 ? font.pixelSize() : 13;
    style.fontFamily = font.families().value(0);
    style.fontFamilyFallback = font.families().mid(1);
    style.textColor = YamlSourceSpanBuilder::palette(m_dark).text;
    style.backgroundColor = theme.scheme().surfaceContainerLow.isValid() ? theme.scheme().surfaceContainerLow
                                                                         : theme.scheme().surface;
    m_editor->setStyle(style);
    // The box grows with the theme's scale: at 1.5 it is 270 pixels high.
    setFixedHeight(static_cast<int>(std::lround(kBoxHeight * theme.scale())));
}

void JsonYamlSourceEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        const bool dark = JsonEditorTheme(this).isDark();
        // Restyles only when light and dark swap. applyStyle() stores the new m_dark before it
        // touches the editor, so a style event raised meanwhile finds nothing to do.
        if (dark != m_dark) {
            applyStyle();
        }
    }
    QWidget::changeEvent(event);
}

bool JsonYamlSourceEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (m_editor != nullptr && watched == m_editor->field() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::Resize)) {
        bringIntoView();
    }
    return QWidget::eventFilter(watched, event);
}

// While focused, the box is kept in the middle of the scrolling area that holds it: now and
// once more when a keyboard or a resize has settled.
void JsonYamlSourceEditor::bringIntoView()
{
    if (!m_editor->field()->hasFocus()) {
        return;
    }
    // Runs later, so both the widget and its focus are checked again. Only the nearest scroll area
    // is moved; the search stops there.
    const auto attempt = [self = QPointer<JsonYamlSourceEditor>(this)] {
        if (!self || !self->m_editor->field()->hasFocus()) {
            return;
        }
        for (QWidget* ancestor = self->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
                if (area->widget() != nullptr && area->widget()->isAncestorOf(self)) {
                    // Equal space above and below: a 600 pixel viewport and a 180 pixel box give
                    // 210. A box taller than the viewport gets no margin.
                    const int margin = std::max(0, (area->viewport()->height() - self->height()) / 2);
                    area->ensureWidgetVisible(self, 0, margin);
                }
                return;
            }
        }
    };
    QTimer::singleShot(0, this, attempt);
    QTimer::singleShot(320, this, attempt);
}

void JsonYamlSourceEditor::onEditorChanged()
{
    // Notifications that leave the text as it was end here, so they neither mark an edit nor
    // restart the timer.
    const QString text = m_controller->text();
    if (text == m_lastSeenText) {
        return;
    }
    // Updated even while muted; otherwise a program change would look like an edit at the next
    // notification.
    m_lastSeenText = text;
    if (m_suppress) {
        return;
    }
    m_userEdited = true;
    // The callback is looked up when the timer fires, so a detach in between silences it.
    QTimer::singleShot(0, this, [this, text] {
        if (m_options.onTextChanged) {
            m_options.onTextChanged(text);
        }
    });
    scheduleParse(false);
}

void JsonYamlSourceEditor::scheduleParse(bool immediate)
{
    // Stopping first restarts the full delay at each edit, so a run of typing is parsed once,
    // after it pauses.
    m_parseTimer.stop();
    if (immediate) {
        runParse();
    } else {
        m_parseTimer.start();
    }
}

void JsonYamlSourceEditor::runParse()
{
    const MetaYamlParseResult result = MetaYamlSerializer::parse(m_controller->text());
    QTimer::singleShot(0, this, [this, result] { deliver(result); });
}

void JsonYamlSourceEditor::deliver(const MetaYamlParseResult& result)
{
    // Works on a copy, so a callback that detaches or sets new text does not alter the function
    // objects being run.
    const Options options = m_options;
    if (result.isOk()) {
        if (options.onParseError) {
            options.onParseError(std::nullopt);
        }
        if (options.onValidMapChanged) {
            options.onValidMapChanged(result.map());
        }
    } else if (options.onParseError) {
        options.onParseError(result);
    }
}

MetaYamlParseResult JsonYamlSourceEditor::parseCurrentTextImmediately()
{
    m_parseTimer.stop();
    const QString text = m_controller->text();
    // m_options.text holds the host's last copy and typing does not change it. Any difference is
    // reported here without waiting for the queued report, so the host may get the same text
    // twice.
    if (text != m_options.text && m_options.onTextChanged) {
        m_options.onTextChanged(text);
    }
    const MetaYamlParseResult result = MetaYamlSerializer::parse(text);
    deliver(result);
    return result;
}

QString JsonYamlSourceEditor::currentText() const
{
    return m_controller->text();
}

void JsonYamlSourceEditor::setText(const QString& text)
{
    // After typing, the host's text is only recorded, for the comparison in
    // parseCurrentTextImmediately().
    if (m_userEdited || text == m_options.text) {
        m_options.text = text;
        return;
    }
    m_options.text = text;
    if (text != m_controller->text()) {
        setControllerTextSilently(text);
        m_userEdited = false;
        scheduleParse(true);
    }
}

void JsonYamlSourceEditor::setControllerTextSilently(const QString& text)
{
    // Must precede the controller's setText(), whose notification may arrive during the call. The
    // flag drops a turn later, so notifications that trail behind are muted too.
    m_suppress = true;
    m_controller->setText(text);
    m_lastSeenText = m_controller->text();
    QTimer::singleShot(0, this, [this] { m_suppress = false; });
}

// Clearing the callbacks also covers results already queued: deliver() still runs but finds
// nothing to call.
void JsonYamlSourceEditor::detachFromHost()
{
    m_parseTimer.stop();
    m_options.onTextChanged = {};
    m_options.onValidMapChanged = {};
    m_options.onParseError = {};
}

void JsonYamlSourceEditor::setEnabledForEditing(bool enabled)
{
    m_options.enabled = enabled;
    m_editor->setReadOnly(!enabled);
}

} // namespace mirt::properties

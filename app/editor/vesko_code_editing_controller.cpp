#include "editor/vesko_code_editing_controller.h"

#include "editor_engine/model/code_line.h"

#include <vector>

namespace mirt::editor {

namespace {

engine::CodeLines linesOfNoteText(const QString& text)
{
    std::vector<engine::CodeLine> lines;
    for (const QStringView line : QStringView(text).split(u'\n'))
        lines.emplace_back(line.toString());
    return engine::CodeLines::of(std::move(lines));
}

engine::CodeLineOptions markdownOptions(const std::shared_ptr<MarkdownEditingRules>& rules)
{
    engine::CodeLineOptions options;
    options.lineBreak = engine::TextLineBreak::lf;
    options.indentSize = 2;
    // The hooks share the rules with the controller, so they never outlive what they use.
    options.onNewLine = engine::NewLineHook(
        [rules](const engine::NewLineContext& context) { return rules->onNewLine(context); });
    options.onDeleteBackward = engine::DeleteBackwardHook(
        [rules](int line, int column) { return rules->onDeleteBackward(line, column); });
    options.onEdit = engine::EditHook([rules] { rules->onEdit(); });
    return options;
}

} // namespace

bool isSameLineList(const engine::CodeLines& a, const engine::CodeLines& b)
{
    if (a.length() != b.length() || a.segments().size() != b.segments().size())
        return false;
    for (std::size_t i = 0; i < a.segments().size(); ++i) {
        if (!a.segments()[i].sharesStorageWith(b.segments()[i]))
            return false;
    }
    return true;
}

VeskoCodeEditingController::VeskoCodeEditingController(const QString& text)
    : VeskoCodeEditingController(text, std::make_shared<MarkdownEditingRules>())
{}

VeskoCodeEditingController::VeskoCodeEditingController(const QString& text,
                                                       std::shared_ptr<MarkdownEditingRules> rules)
    : engine::CodeLineEditingControllerImpl(linesOfNoteText(text), markdownOptions(rules)),
      m_rules(std::move(rules))
{
    m_valueListener = engine::makeListener([this] { handleValueChanged(); });
    addListener(m_valueListener);
}

VeskoCodeEditingController::~VeskoCodeEditingController() = default;

QString VeskoCodeEditingController::text() const
{
    const engine::CodeLines& lines = codeLines();
    if (m_cachedText && m_cachedLines && isSameLineList(*m_cachedLines, lines))
        return *m_cachedText;
    ++m_textJoinCount;
    m_cachedLines = lines;
    m_cachedText = lines.asString();
    return *m_cachedText;
}

void VeskoCodeEditingController::handleValueChanged()
{
    const std::optional<engine::CodeLineEditingValue>& previous = preValue();
    const bool sameLines = previous && isSameLineList(previous->codeLines, codeLines());
    const bool selectionMoved = previous && !(previous->selection == selection());
    if (sameLines && selectionMoved) {
        m_selectionOnlyChanged = true;
        onContentValueChanged(false);
    } else {
        onContentValueChanged(true);
    }
}

void VeskoCodeEditingController::onContentValueChanged(bool /*linesChanged*/) {}

void VeskoCodeEditingController::reset()
{
    m_cachedLines.reset();
    m_cachedText.reset();
    m_rules->reset();
    clearHistory();
    clearComposing();
    onContentValueChanged(true);
}

void VeskoCodeEditingController::dispose()
{
    reset();
    if (m_valueListener) {
        removeListener(m_valueListener);
        m_valueListener.reset();
    }
    engine::CodeLineEditingControllerImpl::dispose();
}

} // namespace mirt::editor

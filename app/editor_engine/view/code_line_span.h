#pragma once

#include "editor_engine/model/code_line.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/view/code_text_style.h"

#include <QList>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <optional>

namespace mirt::engine {

// The styled text of one line: its plain text and character formats over ranges of it. Lines
// whose spans are equal share one laid-out paragraph.
struct CodeLineSpan final {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    // What is drawn instead of `text`, character for character (a visible mark for a space, say);
    // ignored unless it has the same length, so columns, the caret, hit testing and selection
    // keep the line's own offsets. Empty draws `text`.
    QString displayText;

    // The text that is laid out and painted.
    [[nodiscard]] const QString& shownText() const
    {
        return displayText.size() == text.size() && !displayText.isEmpty() ? displayText : text;
    }

    [[nodiscard]] bool operator==(const CodeLineSpan& other) const
    {
        return text == other.text && formats == other.formats &&
               displayText == other.displayText;
    }
};

[[nodiscard]] size_t qHash(const CodeLineSpan& span, size_t seed = 0) noexcept;

// Restyles the lines of a document. An editing controller that also implements this interface
// styles the lines of every editor showing it; the answer keeps the line's text unchanged.
class CodeLineSpanProvider {
public:
    virtual ~CodeLineSpanProvider() = default;

    // The span to draw for line `index`, or none for the plain base span.
    [[nodiscard]] virtual std::optional<CodeLineSpan>
    buildTextSpan(int index, const CodeLine& codeLine, const CodeLineSpan& textSpan,
                  const CodeTextStyle& style) = 0;

    // Views listen here to build their lines again when unchanged lines would now get other
    // spans (styling that finished after the lines were painted, say).
    virtual void addSpansListener(const Listener& listener) { (void)listener; }
    virtual void removeSpansListener(const Listener& listener) { (void)listener; }
};

using CodeSpanBuilder = std::function<std::optional<CodeLineSpan>(
    int index, const CodeLine& codeLine, const CodeLineSpan& textSpan, const CodeTextStyle& style)>;

// An editing controller that styles its lines through a host's span builder.
class SpanBuildingCodeLineEditingController final : public CodeLineEditingControllerImpl,
                                                    public CodeLineSpanProvider {
public:
    explicit SpanBuildingCodeLineEditingController(CodeSpanBuilder spanBuilder,
                                                   CodeLines codeLines = CodeLines::initial(),
                                                   CodeLineOptions options = {})
        : CodeLineEditingControllerImpl(std::move(codeLines), std::move(options)),
          m_spanBuilder(std::move(spanBuilder))
    {}

    [[nodiscard]] std::optional<CodeLineSpan> buildTextSpan(int index, const CodeLine& codeLine,
                                                            const CodeLineSpan& textSpan,
                                                            const CodeTextStyle& style) override
    {
        return m_spanBuilder ? m_spanBuilder(index, codeLine, textSpan, style) : std::nullopt;
    }

private:
    CodeSpanBuilder m_spanBuilder;
};

} // namespace mirt::engine

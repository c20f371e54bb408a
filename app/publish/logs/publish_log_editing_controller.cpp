/*
 * Emphasises the caret's line through two chained notifications. A change of the controller's
 * value runs onValueChanged(), which tells the m_spans listeners if the caret is now on another
 * line; buildTextSpan() answers the emphasised version when it is asked for that line.
 */
#include "publish/logs/publish_log_editing_controller.h"

#include <QFont>
#include <QTextCharFormat>

namespace mirt::publish {

PublishLogEditingController::PublishLogEditingController()
    : m_valueListener(engine::makeListener([this] { onValueChanged(); }))
{
    disableUndoHistory();
    addListener(m_valueListener);
}

PublishLogEditingController::~PublishLogEditingController()
{
    // The listener captures `this`, so it is taken off before the members go.
    removeListener(m_valueListener);
    m_spans.dispose();
}

void PublishLogEditingController::setAccentColor(const QColor& color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    m_spans.notifyListeners();
}

void PublishLogEditingController::onValueChanged()
{
    const int line = selection().extentIndex;
    // Moves within one line leave the emphasis as it is, so the views are spared a restyle.
    if (line == m_caretLine)
        return;
    m_caretLine = line;
    m_spans.notifyListeners();
}

std::optional<engine::CodeLineSpan>
PublishLogEditingController::buildTextSpan(int index, const engine::CodeLine&,
                                           const engine::CodeLineSpan& textSpan,
                                           const engine::CodeTextStyle&)
{
    // The accent is invalid until setAccentColor() is first called; until then no line is
    // emphasised.
    if (index != selection().extentIndex || !m_accent.isValid() || textSpan.text.isEmpty())
        return std::nullopt;
    engine::CodeLineSpan span = textSpan;
    QTextCharFormat format;
    format.setForeground(m_accent);
    format.setFontWeight(QFont::DemiBold);
    // Every piece of the line, whatever styling it carried, takes the emphasis.
    for (QTextLayout::FormatRange& range : span.formats) {
        range.format.setForeground(m_accent);
        range.format.setFontWeight(QFont::DemiBold);
    }
    // Covers the text between the ranges that already carry a format.
    span.formats.prepend({0, int(span.text.size()), format});
    return span;
}

void PublishLogEditingController::addSpansListener(const engine::Listener& listener)
{
    m_spans.addListener(listener);
}

void PublishLogEditingController::removeSpansListener(const engine::Listener& listener)
{
    m_spans.removeListener(listener);
}

} // namespace mirt::publish

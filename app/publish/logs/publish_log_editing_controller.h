#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/view/code_line_span.h"

#include <QColor>

namespace mirt::publish {

// The log editor's document: no undo history, and the caret's line drawn in the accent colour
// at weight 600. When the caret moves to another line the views are told to restyle.
class PublishLogEditingController final : public engine::CodeLineEditingControllerImpl,
                                          public engine::CodeLineSpanProvider {
public:
    PublishLogEditingController();
    ~PublishLogEditingController() override;

    void setAccentColor(const QColor& color);
    [[nodiscard]] QColor accentColor() const { return m_accent; }

    [[nodiscard]] std::optional<engine::CodeLineSpan>
    buildTextSpan(int index, const engine::CodeLine& codeLine, const engine::CodeLineSpan& textSpan,
                  const engine::CodeTextStyle& style) override;
    void addSpansListener(const engine::Listener& listener) override;
    void removeSpansListener(const engine::Listener& listener) override;

private:
    void onValueChanged();

    QColor m_accent;
    int m_caretLine = 0;
    engine::Listener m_valueListener;
    engine::ChangeNotifier m_spans;
};

} // namespace mirt::publish

#pragma once

#include "editor_tools/find/note_editor_search_indicator_state.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace mirt::editor_tools {

// The search indicator a host's title bar shows in place of the note title while a query is
// active: a clear button, the query as a chip (a click opens the find panel), the previous
// button, the counter ("3/12") and the next button.
class NoteEditorSearchIndicatorTitle final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChipHeight = 28;
    static constexpr int kChipPadding = 8;
    static constexpr int kChipRadius = 8;
    static constexpr int kButtonSize = 24;
    static constexpr int kIconSize = 16;
    // The editor screen's limit; the narrow note page gives none.
    static constexpr int kEditorScreenMaxKeywordWidth = 220;

    struct Callbacks {
        std::function<void()> onClear;
        std::function<void()> onTap;
        std::function<void()> onPrevious;
        std::function<void()> onNext;
    };

    // The hit areas of the row, for the clicks and tooltips (and tests).
    enum class Part { none, clear, keyword, previous, next };

    NoteEditorSearchIndicatorTitle(Callbacks callbacks, std::optional<int> maxKeywordWidth,
                                   QWidget* parent = nullptr);

    // "0/0" without matches; "?/12" when no match is current; else "3/12". `currentIndex`
    // (the match the editor's selection is on) wins over the state's current match.
    [[nodiscard]] static QString formatMatchCounter(const NoteEditorSearchIndicatorState& state,
                                                    std::optional<int> currentIndex);

    void setState(const NoteEditorSearchIndicatorState& state, const QString& counterText);
    [[nodiscard]] const QString& keyword() const { return m_keyword; }
    [[nodiscard]] const QString& counterText() const { return m_counter; }
    [[nodiscard]] QRect partRect(Part part) const;
    // The query as the chip draws it: whole when it fits, else cut with an ellipsis.
    [[nodiscard]] QString shownKeyword() const;
    [[nodiscard]] Part partAt(const QPoint& point) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] int chipWidth() const;
    [[nodiscard]] int counterWidth() const;

    Callbacks m_callbacks;
    std::optional<int> m_maxKeywordWidth;
    QString m_keyword;
    QString m_counter;
    Part m_hovered = Part::none;
};

} // namespace mirt::editor_tools

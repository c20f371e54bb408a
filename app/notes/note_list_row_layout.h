#pragma once

#include "notes/note_list_row_content.h"
#include "ui_kit/app_theme.h"

#include <QFont>
#include <QRectF>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace mirt::notes {

// Where each part of a note row lies inside a row of a given width, in row coordinates. Both
// painting and the hit testing of chips and the space label read it, so they always agree.
class NoteListRowLayout final {
public:
    enum class MetaKind { bin, time, separator, folder, space, chip, more };
    struct MetaItem {
        MetaKind kind;
        QRectF rect;
        QString text;
        // The chip's position among the shown chips.
        int chipIndex = -1;
        // The text does not fit: the chip fades it out at its right edge.
        bool clipped = false;
    };

    static constexpr double kPaddingH = 12;
    static constexpr double kPaddingV = 10;
    static constexpr double kChipMaxWidth = 96;
    static constexpr double kChipHeight = 18;
    static constexpr double kChipPaddingH = 7;
    static constexpr double kChipFontSize = 11;
    static constexpr double kCheckboxSize = 16;
    static constexpr int kSummaryMaxLines = 2;

    NoteListRowLayout(const NoteListRowContent& content, double width, bool selectionMode,
                      const ui_kit::AppTheme& theme);

    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] const QRectF& titleRect() const { return m_titleRect; }
    [[nodiscard]] const QRectF& pinRect() const { return m_pinRect; }
    [[nodiscard]] const QRectF& summaryRect() const { return m_summaryRect; }
    [[nodiscard]] const QRectF& checkboxRect() const { return m_checkboxRect; }
    [[nodiscard]] const std::vector<MetaItem>& metaItems() const { return m_meta; }
    // The summary's laid-out lines (at most two); none without a summary part.
    [[nodiscard]] QTextLayout* summaryLayout() const { return m_summary.get(); }
    // Drawn after the last summary line when the summary goes on beyond it.
    [[nodiscard]] bool summaryElided() const { return m_summaryElided; }

    // The chip index or -1, and whether the point is on the space label.
    [[nodiscard]] int chipAt(const QPointF& point) const;
    [[nodiscard]] bool spaceLabelAt(const QPointF& point) const;

    [[nodiscard]] static QFont titleFont(const ui_kit::AppTheme& theme);
    [[nodiscard]] static QFont summaryFont(const ui_kit::AppTheme& theme);
    [[nodiscard]] static QFont metaFont(const ui_kit::AppTheme& theme);
    [[nodiscard]] static QFont chipFont(const ui_kit::AppTheme& theme, bool active);

private:
    void layOutSummary(const std::vector<SearchMarkSpan>& spans, const QFont& font, double left,
                       double top, double width);
    void layOutMeta(const NoteListRowContent& content, const ui_kit::AppTheme& theme,
                    double left, double top, double width);

    double m_height = 0;
    QRectF m_titleRect;
    QRectF m_pinRect;
    QRectF m_summaryRect;
    QRectF m_checkboxRect;
    std::unique_ptr<QTextLayout> m_summary;
    bool m_summaryElided = false;
    std::vector<MetaItem> m_meta;
};

} // namespace mirt::notes

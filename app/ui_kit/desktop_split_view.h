#pragma once

#include "ui_kit/desktop_split_area.h"
#include "ui_kit/desktop_split_view_theme.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace mirt::ui_kit {

class DesktopSplitDivider;

// A horizontal split of areas side by side, each showing the content given for its id and
// clipped to it, with a draggable 1 px divider between neighbours whose grab zones overlap the
// areas (dividers take no width).
//
// Areas are replaced only when the list of wanted ids changes (syncAreas); every other update
// adjusts the limits and sizes of the areas in place, so a width the user dragged and a
// running slide survive the owner's rebuilds. Sizes are what the areas want; the laid-out
// widths follow from them and the available width (layoutWidths).
class DesktopSplitView final : public QWidget {
    Q_OBJECT
public:
    // The size asked for when the parent sets no bounds.
    static constexpr int kUnboundedExtent = 500;

    explicit DesktopSplitView(QWidget* parent = nullptr);
    ~DesktopSplitView() override;

    // Shows `content` in the area `id` whenever there is one; the view takes ownership.
    // Content for an id without an area stays hidden until the area comes back.
    void setContent(const QString& id, QWidget* content);
    [[nodiscard]] QWidget* content(const QString& id) const;

    // Makes `wanted` the areas when their ids, in order, differ from the current ones; else
    // keeps the current areas untouched. Answers whether the areas were replaced.
    bool syncAreas(const QList<DesktopSplitArea>& wanted);
    [[nodiscard]] QStringList areaIds() const;
    [[nodiscard]] bool hasArea(const QString& id) const;
    // The area `id` as it stands; none when absent.
    [[nodiscard]] std::optional<DesktopSplitArea> area(const QString& id) const;

    // Each does nothing for an absent id.
    void setAreaLimits(const QString& id, double minimum, std::optional<double> maximum);
    // Gives the area a fixed size (dropping its flex).
    void setAreaSize(const QString& id, double size);
    void setAreaFlex(const QString& id, double flex);

    // The laid-out width of the area; 0 when absent.
    [[nodiscard]] double areaWidth(const QString& id) const;

    void setTheme(const DesktopSplitViewTheme& theme);
    [[nodiscard]] const DesktopSplitViewTheme& theme() const { return m_theme; }
    [[nodiscard]] bool isDragging() const { return m_dragIndex >= 0; }
    [[nodiscard]] QList<DesktopSplitDivider*> dividers() const { return m_dividers; }

    // The widths of `areas` in `available` pixels: sized areas take their size and flexible
    // ones share the rest by weight, each within its limits; the last area then absorbs what
    // is over or short, and areas left below their minimum are restored from the first to the
    // last, each taking the width it needs from the others' room above their minimums, the
    // last first. What still does not fit runs past the right edge and is clipped.
    [[nodiscard]] static QList<double> layoutWidths(const QList<DesktopSplitArea>& areas,
                                                    double available);

    [[nodiscard]] QSize sizeHint() const override;

signals:
    // A divider was grabbed; contents ignore the pointer until dragEnded.
    void dragStarted();
    void dragEnded();
    // The laid-out widths changed.
    void areasLaidOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct AreaSlot {
        DesktopSplitArea area;
        double width = 0;
    };
    // The clip host of an id and the content inside it.
    struct ContentSlot {
        QWidget* host = nullptr;
        QWidget* content = nullptr;
    };

    [[nodiscard]] AreaSlot* slotFor(const QString& id);
    void relayout();
    void placeContent(ContentSlot& slot, int width);
    void rebuildDividers();
    void beginDrag(int dividerIndex);
    void moveDrag(double dx);
    void endDrag();
    void setContentsTakePointer(bool take);

    QList<AreaSlot> m_areas;
    QHash<QString, ContentSlot> m_contents;
    QList<DesktopSplitDivider*> m_dividers;
    DesktopSplitViewTheme m_theme;
    bool m_applyingTheme = false;
    int m_dragIndex = -1;
    double m_dragStartLeft = 0;
    double m_dragStartRight = 0;
};

} // namespace mirt::ui_kit

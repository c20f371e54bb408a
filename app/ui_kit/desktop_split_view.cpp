/*
 * Lays areas side by side and keeps their hosts, contents and dividers in step. Setters, drags,
 * theme changes and resizes lead to relayout(), which runs layoutWidths() over the wanted sizes,
 * stores the resulting widths and positions the widgets. A divider's signals drive beginDrag(),
 * moveDrag() and endDrag(); moving writes new sizes or weights into the areas and leaves the
 * placing to relayout(). Divider i lies between areas i and i + 1, so replacing the areas must
 * rebuild the dividers before the next relayout(). Contents are keyed by id and outlive their
 * areas.
 */
#include "ui_kit/desktop_split_view.h"

#include "ui_kit/desktop_split_divider.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace mirt::ui_kit {

namespace {

// Widths closer than this count as unchanged (no relayout signal).
constexpr double kSplitWidthEpsilon = 1e-6;
// A divider beside an area narrower than this (a panel sliding in from 0) is not shown.
constexpr double kSplitVisibleDividerMinArea = 1.0;

int splitPixel(double x)
{
    return int(std::lround(x));
}

} // namespace

DesktopSplitView::DesktopSplitView(QWidget* parent)
    : QWidget(parent), m_theme(buildDesktopSplitViewTheme(this))
{
    setObjectName(QStringLiteral("DesktopSplitView"));
    // Whatever runs past the right edge is clipped by the view itself.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

DesktopSplitView::~DesktopSplitView() = default;

QSize DesktopSplitView::sizeHint() const
{
    return {kUnboundedExtent, kUnboundedExtent};
}

void DesktopSplitView::setContent(const QString& id, QWidget* content)
{
    ContentSlot& slot = m_contents[id];
    if (slot.host == nullptr) {
        // The host stays hidden until relayout() finds an area with this id, so content may be set
        // before its area exists.
        slot.host = new QWidget(this);
        slot.host->setObjectName(QStringLiteral("DesktopSplitArea:") + id);
        slot.host->hide();
    }
    if (slot.content == content)
        return;
    // The view owns its contents, so the replaced widget is destroyed here. The check above
    // matters: without it, setting the same widget again would delete it and then keep a dangling
    // pointer.
    delete slot.content;
    slot.content = content;
    if (content != nullptr) {
        content->setParent(slot.host);
        content->show();
    }
    relayout();
}

QWidget* DesktopSplitView::content(const QString& id) const
{
    const auto it = m_contents.constFind(id);
    return it == m_contents.cend() ? nullptr : it->content;
}

bool DesktopSplitView::syncAreas(const QList<DesktopSplitArea>& wanted)
{
    QStringList wantedIds;
    wantedIds.reserve(wanted.size());
    for (const DesktopSplitArea& area : wanted)
        wantedIds.append(area.id);
    if (wantedIds == areaIds())
        return false;
    // A drag over areas that are going away cannot go on.
    if (isDragging())
        endDrag();
    m_areas.clear();
    // Widths restart at 0, so the relayout() below reports a change as soon as an area gets a real
    // width.
    for (const DesktopSplitArea& area : wanted)
        m_areas.append(AreaSlot{area, 0});
    rebuildDividers();
    relayout();
    return true;
}

QStringList DesktopSplitView::areaIds() const
{
    QStringList ids;
    ids.reserve(m_areas.size());
    for (const AreaSlot& slot : m_areas)
        ids.append(slot.area.id);
    return ids;
}

bool DesktopSplitView::hasArea(const QString& id) const
{
    return std::any_of(m_areas.cbegin(), m_areas.cend(),
                       [&id](const AreaSlot& slot) { return slot.area.id == id; });
}

std::optional<DesktopSplitArea> DesktopSplitView::area(const QString& id) const
{
    for (const AreaSlot& slot : m_areas) {
        if (slot.area.id == id)
            return slot.area;
    }
    return std::nullopt;
}

DesktopSplitView::AreaSlot* DesktopSplitView::slotFor(const QString& id)
{
    for (AreaSlot& slot : m_areas) {
        if (slot.area.id == id)
            return &slot;
    }
    return nullptr;
}

void DesktopSplitView::setAreaLimits(const QString& id, double minimum, std::optional<double> maximum)
{
    AreaSlot* slot = slotFor(id);
    if (slot == nullptr || (slot->area.minimum == minimum && slot->area.maximum == maximum))
        return;
    slot->area.minimum = minimum;
    slot->area.maximum = maximum;
    relayout();
}

void DesktopSplitView::setAreaSize(const QString& id, double size)
{
    AreaSlot* slot = slotFor(id);
    if (slot == nullptr || (slot->area.size == size && !slot->area.flex))
        return;
    slot->area.size = size;
    // Size and flex exclude each other: a setter that stores one clears the other.
    slot->area.flex.reset();
    relayout();
}

void DesktopSplitView::setAreaFlex(const QString& id, double flex)
{
    AreaSlot* slot = slotFor(id);
    if (slot == nullptr || (slot->area.flex == flex && !slot->area.size))
        return;
    slot->area.flex = flex;
    // isFlexible() looks at the size alone, so a size left behind here would make the layout
    // ignore the new weight.
    slot->area.size.reset();
    relayout();
}

double DesktopSplitView::areaWidth(const QString& id) const
{
    for (const AreaSlot& slot : m_areas) {
        if (slot.area.id == id)
            return slot.width;
    }
    return 0;
}

void DesktopSplitView::setTheme(const DesktopSplitViewTheme& theme)
{
    m_theme = theme;
    for (DesktopSplitDivider* divider : m_dividers)
        divider->setTheme(theme);
    relayout();
}

QList<double> DesktopSplitView::layoutWidths(const QList<DesktopSplitArea>& areas, double available)
{
    const qsizetype count = areas.size();
    QList<double> widths(count, 0.0);
    if (count == 0)
        return widths;
    available = std::max(available, 0.0);

    double fixed = 0;
    double flexTotal = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const DesktopSplitArea& area = areas[i];
        if (area.isFlexible()) {
            // Negative weights count as 0. If the weights add up to 0, the shares below are 0 too,
            // which avoids a division by zero.
            flexTotal += std::max(area.flexWeight(), 0.0);
        } else {
            widths[i] = area.clampWidth(*area.size);
            fixed += widths[i];
        }
    }
    // The rest is shared out once. What a flexible area gives up to its limits is not shared again
    // among the others but falls to the last area below.
    const double rest = std::max(available - fixed, 0.0);
    for (qsizetype i = 0; i < count; ++i) {
        const DesktopSplitArea& area = areas[i];
        if (area.isFlexible()) {
            const double share =
                flexTotal > 0 ? rest * std::max(area.flexWeight(), 0.0) / flexTotal : 0.0;
            widths[i] = area.clampWidth(share);
        }
    }

    double total = 0;
    for (double width : widths)
        total += width;
    // With 600 pixels and two areas of weight 1, the first limited to 200, the shares are 200 and
    // 300; the last area then takes the missing 100 and ends at 400. Its maximum is not applied
    // again, so it can grow beyond it, and when space is short it can shrink to 0 until the next
    // loop restores its minimum.
    widths[count - 1] = std::max(widths[count - 1] + (available - total), 0.0);

    for (qsizetype i = 0; i < count; ++i) {
        double need = areas[i].minimum - widths[i];
        if (need <= 0)
            continue;
        widths[i] = areas[i].minimum;
        // For a sized area of 200 (minimum 100) beside a flexible one with minimum 300 in 400
        // pixels, the widths start as 200 and 300, and the last is cut to 200. It needs 100 back,
        // which the first can spare, giving 100 and 300. A need left over after this loop makes
        // the sum exceed the available width.
        for (qsizetype j = count - 1; j >= 0 && need > 0; --j) {
            if (j == i)
                continue;
            const double room = widths[j] - areas[j].minimum;
            if (room <= 0)
                continue;
            const double take = std::min(room, need);
            widths[j] -= take;
            need -= take;
        }
    }
    return widths;
}

void DesktopSplitView::relayout()
{
    QList<DesktopSplitArea> areas;
    areas.reserve(m_areas.size());
    for (const AreaSlot& slot : m_areas)
        areas.append(slot.area);
    const QList<double> widths = layoutWidths(areas, width());

    bool changed = false;
    QList<QWidget*> shownHosts;
    double x = 0;
    for (qsizetype i = 0; i < m_areas.size(); ++i) {
        AreaSlot& slot = m_areas[i];
        // The comparison needs the previous width, so it comes before the assignment.
        changed = changed || std::abs(slot.width - widths[i]) > kSplitWidthEpsilon;
        slot.width = widths[i];
        // Both edges are rounded from the running sum rather than each width on its own, so
        // neighbours share an edge without gap or overlap: two areas of 100.5 span 0 to 101 and
        // 101 to 201.
        const int left = splitPixel(x);
        const int right = splitPixel(x + widths[i]);
        x += widths[i];
        const auto it = m_contents.find(slot.area.id);
        if (it == m_contents.end())
            continue;
        it->host->setGeometry(left, 0, right - left, height());
        placeContent(*it, right - left);
        it->host->show();
        shownHosts.append(it->host);
    }
    // Contents whose id has no area at present are only hidden, and they reappear once syncAreas()
    // brings the id back.
    for (ContentSlot& slot : m_contents) {
        if (!shownHosts.contains(slot.host))
            slot.host->hide();
    }

    double boundary = 0;
    for (qsizetype i = 0; i < m_dividers.size(); ++i) {
        boundary += m_areas[i].width;
        DesktopSplitDivider* divider = m_dividers[i];
        divider->placeAt(boundary, 0, height());
        const bool visible = m_areas[i].width >= kSplitVisibleDividerMinArea &&
                             m_areas[i + 1].width >= kSplitVisibleDividerMinArea;
        // The divider being dragged keeps its grab even over a collapsing area.
        divider->setVisible(visible || i == m_dragIndex);
    }
    // Emitted last, so listeners that call areaWidth() see the new widths with the hosts and
    // dividers already in place.
    if (changed)
        emit areasLaidOut();
}

void DesktopSplitView::placeContent(ContentSlot& slot, int width)
{
    if (slot.content == nullptr)
        return;
    // Content narrower than its own minimum (a panel sliding in) is cut, not squeezed.
    slot.content->setGeometry(0, 0, std::max(width, slot.content->minimumWidth()), height());
}

void DesktopSplitView::rebuildDividers()
{
    qDeleteAll(m_dividers);
    m_dividers.clear();
    for (qsizetype i = 0; i + 1 < m_areas.size(); ++i) {
        auto* divider = new DesktopSplitDivider(this);
        divider->setTheme(m_theme);
        // The index is captured by value and stays valid because the dividers are recreated
        // whenever the list of areas is replaced.
        const int index = int(i);
        connect(divider, &DesktopSplitDivider::dragStarted, this, [this, index] { beginDrag(index); });
        connect(divider, &DesktopSplitDivider::dragMoved, this, [this](double dx) { moveDrag(dx); });
        connect(divider, &DesktopSplitDivider::dragEnded, this, [this] { endDrag(); });
        divider->show();
        m_dividers.append(divider);
    }
}

void DesktopSplitView::beginDrag(int dividerIndex)
{
    if (dividerIndex < 0 || dividerIndex + 1 >= m_areas.size())
        return;
    m_dragIndex = dividerIndex;
    // The starting widths are the laid-out ones, not the wanted sizes, so the drag begins from
    // what is on screen.
    m_dragStartLeft = m_areas[dividerIndex].width;
    m_dragStartRight = m_areas[dividerIndex + 1].width;
    // While the hosts ignore the mouse, the pointer over them counts as over the view, whose split
    // cursor set below then shows there too.
    setContentsTakePointer(false);
    setCursor(Qt::SplitHCursor);
    emit dragStarted();
}

void DesktopSplitView::moveDrag(double dx)
{
    if (!isDragging())
        return;
    DesktopSplitArea& left = m_areas[m_dragIndex].area;
    DesktopSplitArea& right = m_areas[m_dragIndex + 1].area;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The travel that keeps both neighbours within their limits; an area already outside
    // them is never pushed further out, and standing still is always allowed.
    double lowest = std::max(left.minimum - m_dragStartLeft,
                             right.maximum ? m_dragStartRight - *right.maximum : -kInfinity);
    double highest = std::min(left.maximum ? *left.maximum - m_dragStartLeft : kInfinity,
                              m_dragStartRight - right.minimum);
    // Putting 0 inside the range also guarantees lowest <= highest, which std::clamp requires.
    lowest = std::min(lowest, 0.0);
    highest = std::max(highest, 0.0);
    // For a left area of 200 (minimum 150, maximum 400) and a right one of 500 (minimum 350), the
    // range is -50 to 150, so a dx of 180 becomes 150. Travel counts from the start of the drag,
    // so moving back restores the starting widths and no error builds up.
    const double travel = std::clamp(dx, lowest, highest);
    const double leftWidth = m_dragStartLeft + travel;
    const double rightWidth = m_dragStartRight - travel;

    // When only one neighbour is sized, only its size is written; the flexible one gets its new
    // width from the layout.
    if (!left.isFlexible())
        left.size = leftWidth;
    if (!right.isFlexible())
        right.size = rightWidth;
    if (left.isFlexible() && right.isFlexible() && leftWidth + rightWidth > 0) {
        // The sum of both weights is kept, so other flexible areas keep their share. Weights 1 and
        // 1 at 300 pixels each, dragged by 60, become 1.2 and 0.8 for widths of 360 and 240.
        const double weights = left.flexWeight() + right.flexWeight();
        left.flex = weights * leftWidth / (leftWidth + rightWidth);
        right.flex = weights - *left.flex;
    }
    relayout();
}

void DesktopSplitView::endDrag()
{
    if (!isDragging())
        return;
    // Cleared before relayout(), so that a divider kept visible only by the drag can be hidden
    // again, and before the signal, so that listeners find isDragging() false.
    m_dragIndex = -1;
    setContentsTakePointer(true);
    unsetCursor();
    relayout();
    emit dragEnded();
}

void DesktopSplitView::setContentsTakePointer(bool take)
{
    // The attribute on a host also covers the content inside it.
    for (ContentSlot& slot : m_contents)
        slot.host->setAttribute(Qt::WA_TransparentForMouseEvents, !take);
}

void DesktopSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DesktopSplitView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The frame installs a new theme as a new application palette.
    const bool themeChanged = event->type() == QEvent::ApplicationPaletteChange ||
                              event->type() == QEvent::PaletteChange ||
                              event->type() == QEvent::StyleChange;
    // The flag keeps a palette or style event that arrives during setTheme() from starting another
    // rebuild.
    if (themeChanged && !m_applyingTheme) {
        m_applyingTheme = true;
        setTheme(buildDesktopSplitViewTheme(this));
        m_applyingTheme = false;
    }
}

} // namespace mirt::ui_kit

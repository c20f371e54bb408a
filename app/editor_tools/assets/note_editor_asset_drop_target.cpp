/*
 * Watches an editor widget through an event filter and shows a click-through frame over it while
 * local files are dragged across. An accepted drag enter sets the dragging flag, and move, leave,
 * drop and resize act only while that flag is set, so other drags reach the editor untouched. A
 * drop clears the flag and hides the frame before the URLs go to the callback.
 */
#include "editor_tools/assets/note_editor_asset_drop_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

namespace mirt::editor_tools {

namespace {

// The frame itself: drawn over the editor, never in the pointer's way.
class AssetDropFrame final : public QWidget {
public:
    explicit AssetDropFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("NoteEditorAssetDropFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor primary = palette().color(QPalette::Highlight);
        QColor tint = primary;
        tint.setAlphaF(NoteEditorAssetDropTarget::kTintOpacity);
        painter.fillRect(rect(), tint);
        primary.setAlphaF(NoteEditorAssetDropTarget::kBorderOpacity);
        QPen pen(primary, NoteEditorAssetDropTarget::kBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The pen straddles the line it draws, so the rectangle moves in by half the border: with
        // width 2, a 200 by 100 widget gets a line from (1, 1) to (199, 99) and the whole stroke
        // stays visible.
        const double half = NoteEditorAssetDropTarget::kBorderWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
};

// One local file among the URLs is enough; handleDroppedItems later leaves out the entries that
// are not local files.
bool carriesLocalFiles(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

} // namespace

NoteEditorAssetDropTarget::NoteEditorAssetDropTarget(QWidget* child, std::function<bool()> enabled,
                                                     std::function<void(QList<QUrl>)> onDrop)
    : QObject(child), m_child(child), m_frame(new AssetDropFrame(child)),
      m_enabled(std::move(enabled)), m_onDrop(std::move(onDrop))
{
    child->setAcceptDrops(true);
    child->installEventFilter(this);
}

NoteEditorAssetDropTarget::~NoteEditorAssetDropTarget()
{
    // Both pointers are guarded because the editor, as parent, may already be going down or have
    // deleted the frame.
    if (m_child)
        m_child->removeEventFilter(this);
    delete m_frame.data();
}

void NoteEditorAssetDropTarget::setDragging(bool dragging)
{
    m_dragging = dragging;
    if (!m_frame)
        return;
    if (dragging && m_child) {
        m_frame->setGeometry(m_child->rect());
        // Siblings created after the frame would otherwise cover it.
        m_frame->raise();
        m_frame->show();
    } else {
        m_frame->hide();
    }
}

bool NoteEditorAssetDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_child)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!m_enabled() || !carriesLocalFiles(enter->mimeData()))
            return false; // text drags stay the editor's own
        enter->acceptProposedAction();
        setDragging(true);
        return true;
    }
    case QEvent::DragMove: {
        // The flag is set only by an accepted enter, so a refused drag stays the editor's through
        // move, leave and drop.
        if (!m_dragging)
            return false;
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        if (!m_dragging)
            return false;
        setDragging(false);
        return true;
    case QEvent::Drop: {
        if (!m_dragging)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        setDragging(false);
        drop->acceptProposedAction();
        const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>{};
        // Asked again because the state may have changed since the drag entered; the drop is then
        // consumed without handing anything on.
        if (m_enabled())
            m_onDrop(urls);
        return true;
    }
    case QEvent::Resize:
        if (m_dragging && m_frame)
            m_frame->setGeometry(m_child->rect());
        // The editor still has to handle its own resize, so the event is only observed.
        return false;
    default:
        return false;
    }
}

} // namespace mirt::editor_tools

#pragma once
// Takes files dropped on the editor: while files are dragged over it, a frame over the whole
// editor (2 px border of the primary colour at 55 % over a 6 % tint) that lets the pointer
// through; the drop hands the URLs on. Disabled (a note in the trash): no frame, no drop.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QWidget;

namespace mirt::editor_tools {

class NoteEditorAssetDropTarget final : public QObject {
    Q_OBJECT
public:
    static constexpr double kBorderOpacity = 0.55;
    static constexpr double kTintOpacity = 0.06;
    static constexpr int kBorderWidth = 2;

    // Watches `child` (the editor), which must outlive nothing of this object's.
    NoteEditorAssetDropTarget(QWidget* child, std::function<bool()> enabled,
                              std::function<void(QList<QUrl>)> onDrop);
    ~NoteEditorAssetDropTarget() override;

    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] QWidget* frame() const { return m_frame.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDragging(bool dragging);

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_frame;
    std::function<bool()> m_enabled;
    std::function<void(QList<QUrl>)> m_onDrop;
    bool m_dragging = false;
};

} // namespace mirt::editor_tools

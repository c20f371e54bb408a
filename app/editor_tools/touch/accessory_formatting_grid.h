#pragma once

#include "editor_tools/touch/accessory_formatting_grid_keys.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QScrollArea>
#include <functional>

class QToolButton;

namespace mirt::commands {
class EditorCommandManager;
}

namespace mirt::editor_tools {

class NoteEditorToolbarNotifier;

// The Regular tab of the command panel: keys that insert Markdown at the selection as
// templates (emphasis, blocks, headings, links, pictures, tasks, symbols, CJK brackets). An
// icon key brings the keyboard back; a text key only when placeholders are left to fill, so
// that symbols can be typed in a row. A finger scrolls the grid; a touch that stays presses.
class AccessoryFormattingGrid final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kDragSlop = 8;
    static constexpr double kSwipeDistance = 48;
    static constexpr int kIconSize = 22;
    static constexpr char kSymbolFont[] = "Source Code Pro";

    // Opens the insert-picture dialog over `context`; the callback takes the Markdown.
    using PictureDialog = std::function<void(QWidget* context, std::function<void(const QString&)>)>;

    AccessoryFormattingGrid(commands::EditorCommandManager& manager, NoteEditorToolbarNotifier& notifier,
                            PictureDialog pictureDialog, std::function<QString(const QString&)> commandSvg,
                            QWidget* parent = nullptr);

    [[nodiscard]] int columnCount() const { return m_columns; }
    // The keys in grid order (empty cells have none).
    [[nodiscard]] const QList<QToolButton*>& keys() const { return m_keys; }
    [[nodiscard]] QToolButton* key(const QString& id) const;

    // A sideways swipe over the grid (direction +1 towards the next tab, -1 back).
    void setSwipeHandler(std::function<void(int)> handler) { m_onSwipe = std::move(handler); }

    void applyTemplateDef(const AccessoryGridKey& key);
    void applyRawTemplate(const QString& templateText, bool focusKeyboard = true);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void relayout();
    void restyle();
    void press(const AccessoryGridKey& key);
    void maybeShowKeyboardAfterTemplate(bool focusKeyboard);
    [[nodiscard]] QToolButton* keyAt(QPointF viewportPoint) const;

    commands::EditorCommandManager& m_manager;
    NoteEditorToolbarNotifier& m_notifier;
    PictureDialog m_pictureDialog;
    std::function<QString(const QString&)> m_commandSvg;
    QWidget* m_content;
    QList<AccessoryGridKey> m_cells;
    QList<QToolButton*> m_keys;
    int m_columns = 0;
    std::function<void(int)> m_onSwipe;
    bool m_touching = false;
    bool m_swiped = false;
    bool m_dragging = false;
    QPointF m_touchStart;
    int m_scrollAtStart = 0;
};

} // namespace mirt::editor_tools

#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace mirt::notes {

// The glyphs of the note list's actions that the shared icon set lacks: pins, restore, the
// pencil of "Continue editing" and the select-all boxes.
enum class NoteListActionIcon {
    pinOutline,
    pinFilled,
    pinOff,
    restore,
    edit,
    checkBoxEmpty,
    checkBoxTicked,
};

class NoteListActionIcons final {
public:
    // Paints `icon` into `rect` (a square works best) in `color`.
    static void paint(QPainter& painter, NoteListActionIcon icon, const QRectF& rect,
                      const QColor& color);
    // A crisp icon for buttons, rendered at 1x and 2x.
    [[nodiscard]] static QIcon icon(NoteListActionIcon icon, const QColor& color, int size = 24);
};

} // namespace mirt::notes

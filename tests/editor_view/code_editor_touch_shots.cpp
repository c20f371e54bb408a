// Saves screenshots of the touch parts of the code editor at 390 px, light and dark: the
// floating caret with its landing preview, and a selection with its handles.
//   code_editor_touch_shots out_dir
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_floating_cursor_controller.h"
#include "editor_engine/view/code_input_controller.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "editor_engine/view/code_selection_handle.h"
#include "editor_engine/view/code_touch_selection_overlay_controller.h"

#include <QApplication>
#include <QDir>
#include <QPropertyAnimation>

using namespace mirt::engine;

namespace {

// Renders two touch states of the editor, each in a light and a dark theme, and writes four PNG
// files. Every picture gets its own Shot over this same text, so no selection or gesture carries
// over. main sends no touch events: it sets a selection, flushes a frame so the layout matches it,
// and then calls the scroll controller or the handle overlay directly. Shot::save flushes again
// before it grabs, because those calls change what has to be drawn.
const QString kText =
    QStringLiteral("# Groceries\n"
                   "\n"
                   "- apples\n"
                   "- a loaf of sourdough bread from the bakery on the corner\n"
                   "- milk\n"
                   "\n"
                   "Remember to ask about the opening hours on Sunday, since the\n"
                   "shop closes early during the holidays.\n"
                   "\n"
                   "## Notes\n"
                   "Short line\n"
                   "Another line that is a good deal longer than the one above it");

struct Shot {
    // The text is set before the editor is built, and the closing flush lays it out, so callers
    // can work with positions at once.
    explicit Shot(bool dark)
    {
        controller.setText(kText);
        CodeEditorStyle style;
        style.fontSize = 15;
        style.fontHeight = 1.5;
        style.backgroundColor = dark ? QColor(0x1e, 0x1f, 0x22) : QColor(0xfb, 0xfb, 0xf8);
        style.textColor = dark ? QColor(0xe6, 0xe6, 0xe6) : QColor(0x20, 0x20, 0x20);
        style.cursorColor = dark ? QColor(0x6c, 0xa8, 0xff) : QColor(0x1a, 0x73, 0xe8);
        style.selectionColor = dark ? QColor(0x6c, 0xa8, 0xff, 90) : QColor(0x1a, 0x73, 0xe8, 70);
        editor = std::make_unique<CodeEditor>(&controller, &scroll, style);
        editor->setPadding(QMargins(8, 8, 8, 8));
        editor->resize(390, 320);
        editor->show();
        editor->field()->flushFrame();
    }
    void save(const QString& path)
    {
        editor->field()->flushFrame();
        // Lets events still queued by the state change run, so the grab shows their effect.
        QCoreApplication::processEvents();
        editor->grab().save(path);
    }

    CodeLineEditingControllerImpl controller;
    CodeScrollController scroll;
    // Declared last and so destroyed first, while the controller and scroll controller it points
    // to are still alive.
    std::unique_ptr<CodeEditor> editor;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // argv holds bytes in the local encoding, hence fromLocal8Bit. Without an argument the
    // pictures go to the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            // The block ends the Shot, and with it the window, before the next one opens.
            Shot shot(dark);
            shot.controller.setSelection(CodeLineSelection::fromPosition({3, 10}));
            shot.editor->field()->flushFrame();
            // A finger far to the right of the short line: the preview waits at its end.
            shot.scroll.updateFloatingCursorFromTouchpad(CodeFloatingCursorPoint::start());
            // A row is 15 * 1.5 = 22.5 pixels high, so the vertical distance is seven rows, 157.5
            // pixels.
            shot.scroll.updateFloatingCursorFromTouchpad(
                CodeFloatingCursorPoint::update(QPointF(150, 7 * 22.5)));
            shot.save(out + QStringLiteral("/floating_caret_%1.png").arg(suffix));
        }
        {
            Shot shot(dark);
            shot.controller.setSelection({3, 2, 6, 11});
            shot.editor->field()->flushFrame();
            auto& overlay = shot.editor->touchOverlay();
            overlay.showHandle();
            // Moves the fade straight to its end, so the handles are drawn in their final state
            // without waiting for the animation to run.
            for (CodeSelectionHandle* handle : {overlay.startHandle(), overlay.endHandle()})
                handle->fadeAnimation()->setCurrentTime(CodeSelectionHandle::kFadeMs);
            shot.save(out + QStringLiteral("/selection_handles_%1.png").arg(suffix));
        }
    }
    return 0;
}

// Opens the code editor on a text file (or a generated document) for a look at the widget:
//   code_editor_demo [file] [--screenshot out.png] [--no-wrap]
// With --screenshot it selects a few lines, places the caret, saves the window and quits.
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

using namespace mirt::engine;

namespace {

// Shows the code editor over the text of a file, or over 20000 generated lines when no path is
// given. Every seventh generated line, starting with 3, 10 and 17, is a long one in mixed scripts,
// so wrapped and single rows alternate. main reads the arguments, builds controller, scroll
// controller and editor in that order, and enters the event loop. In screenshot mode two nested
// timers then select, draw, save and quit.
QString generatedText()
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i) {
        if (i % 7 == 3)
            lines << QStringLiteral("Line %1 is a long one that wraps onto further rows when the "
                                    "window is narrow enough: 混合的中文文本 and more words "
                                    "to fill the row.")
                         .arg(i);
        else
            lines << QStringLiteral("line %1 { value = %2; }").arg(i).arg(i * 3);
    }
    return lines.join(u'\n');
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString screenshot;
    bool wordWrap = true;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        // The bound on i + 1 keeps args[++i] inside the list when the option comes last.
        if (args[i] == u"--screenshot" && i + 1 < args.size())
            screenshot = args[++i];
        else if (args[i] == u"--no-wrap")
            wordWrap = false;
        else
            path = args[i];
    }
    QString text = generatedText();
    if (!path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical("cannot open %s", qPrintable(path));
            return 1;
        }
        text = QString::fromUtf8(file.readAll());
    }

    // Controller and scroll controller are declared before the editor that points to them, so they
    // are destroyed after it.
    CodeLineEditingControllerImpl controller;
    controller.setText(text);
    CodeScrollController scroll;
    CodeEditorStyle style;
    style.fontSize = 14;
    style.fontHeight = 1.5;
    style.backgroundColor = QColor(0xfb, 0xfb, 0xf8);
    style.textColor = QColor(0x20, 0x20, 0x20);
    style.cursorColor = QColor(0xd0, 0x30, 0x30);
    CodeEditor editor(&controller, &scroll, style);
    editor.setWordWrap(wordWrap);
    editor.setPadding(QMargins(6, 6, 6, 6));
    editor.resize(640, 420);
    editor.show();
    editor.setFocus();

    if (!screenshot.isEmpty()) {
        // The lambdas capture locals of main by reference, which holds because main stays in
        // exec() until quit() is called.
        QTimer::singleShot(300, &editor, [&] {
            controller.setSelection({2, 4, 4, 8});
            editor.field()->renderer().setCursorVisible(true);
            editor.field()->flushFrame();
            QTimer::singleShot(200, &editor, [&] {
                // Switched on once more right before the grab, as a blink during the 200 ms may
                // have hidden the caret.
                editor.field()->renderer().setCursorVisible(true);
                editor.grab().save(screenshot);
                app.quit();
            });
        });
    }
    return app.exec();
}

// Not a scenario: the stage that bench/window_typing runs to time typing into the real window
// from outside. It pastes the text of the file named by its first argument into a new note,
// puts the caret at the end of the note's third line, reports the window's X id and the caret
// line's area in the window's pixels, then waits (the keys come from the benchmark through the
// X server) until the file named by its second argument exists.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMimeData>
#include <QTimer>

E2E_STAGE("typing_figures")
{
    QFile source(driver.arguments().value(0));
    E2E_CHECK(source.open(QIODevice::ReadOnly), "the note's text file opens");
    const QString text = QString::fromUtf8(source.readAll());
    const QString done = driver.arguments().value(1);

    driver.launch();
    driver.waitFor([] { return QApplication::activeWindow() != nullptr; },
                   QStringLiteral("the window to be active"));
    mirt::engine::CodeField* field = newNote(driver);
    auto* mime = new QMimeData;
    mime->setText(text);
    driver.setClipboard(mime);
    driver.press(QKeySequence(QStringLiteral("Ctrl+V")));
    driver.waitFor([&] { return driver.editorText().size() == text.size(); },
                   QStringLiteral("the note's text pasted"), 300000);
    warmUpAtThirdLine(driver);
    driver.settle(1000);

    const QRect area = caretLineArea(field);
    driver.report(QStringLiteral("window"), QString::number(field->window()->winId()));
    driver.report(QStringLiteral("area"),
                  QJsonArray{area.x(), area.y(), area.width(), area.height()});
    // The keys are timed as the program takes them: in its own event loop, which sleeps only
    // until the next event (a wait that polls would add up to its period to every key).
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (QFileInfo::exists(done))
            loop.quit();
    });
    poll.start(100);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    E2E_CHECK(QFileInfo::exists(done), "the benchmark's keys came to an end");
}

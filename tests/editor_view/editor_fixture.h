/*
 * Sets up a shown editor with a known row height and feeds it mouse events at chosen points and
 * times. The constructor loads the text, builds the editor and flushes once, so positions can be
 * asked for right away. After a change to text, size or selection, call flush() before pointAt(),
 * which reads the field's current layout. The toString overloads let Qt Test print the engine's
 * values when a comparison fails.
 */
#pragma once

#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "platform/frame_scheduler.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QMouseEvent>
#include <QStringList>
#include <memory>

namespace mirt::engine {

// Readable failures for the engine's values.
inline char* toString(const CodeLineSelection& selection)
{
    // Qt Test releases the result with delete[], so it must be a qstrdup copy; the buffer behind
    // qPrintable is gone once the statement ends.
    return qstrdup(qPrintable(selection.toString()));
}
inline char* toString(const CodeLinePosition& position)
{
    return qstrdup(qPrintable(position.toString()));
}
inline char* toString(const TextRange& range)
{
    return qstrdup(qPrintable(range.toString()));
}

// An editor over its own controller, shown offscreen with rows exactly 20 pixels high.
struct EditorFixture {
    // Equals fontSize times fontHeight as the constructor sets them, 10 * 2; change them together.
    static constexpr double kRow = 20;

    explicit EditorFixture(const QString& text, QSize size = {400, 300}, bool wordWrap = true)
        : controller(std::make_unique<CodeLineEditingControllerImpl>())
    {
        controller->setText(text);
        CodeEditorStyle style;
        style.fontSize = 10;
        style.fontHeight = 2;
        style.textColor = QColor(Qt::black);
        editor = std::make_unique<CodeEditor>(controller.get(), &scroll, style);
        editor->setWordWrap(wordWrap);
        editor->resize(size);
        editor->show();
        flush();
    }

    [[nodiscard]] CodeField* field() const { return editor->field(); }
    void flush() const
    {
        // Posted events go first, as a pending resize or layout request would otherwise miss the
        // frame flushed next.
        QCoreApplication::sendPostedEvents();
        field()->flushFrame();
    }
    // The local point of the caret's row centre at a position (the line must be displayed).
    [[nodiscard]] QPointF pointAt(const CodeLinePosition& position) const
    {
        const auto offset = field()->layout().calculateTextPositionViewportOffset(position);
        // One pixel right and 10 down from the row's top. A position without an offset yields the
        // null point (0, 0), which looks like a real one.
        return offset ? *offset + QPointF(1, kRow / 2) : QPointF();
    }
    void mouse(QEvent::Type type, QPointF local, qint64 time,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget* viewport = field()->viewport();
        // Qt reports the buttons still held after the event, so a release carries none.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, viewport->mapToGlobal(local), Qt::LeftButton, buttons,
                          modifiers);
        // The time comes from the test, so the gap between clicks does not depend on how fast the
        // test runs.
        event.setTimestamp(quint64(time));
        QCoreApplication::sendEvent(viewport, &event);
    }
    void click(QPointF local, qint64 time, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        mouse(QEvent::MouseButtonPress, local, time, modifiers);
        // The release comes 1 ms after the press, so the next event should be given a later time
        // than that.
        mouse(QEvent::MouseButtonRelease, local, time + 1, modifiers);
    }

    [[nodiscard]] static QString lines(int count, const QString& prefix = QStringLiteral("line "))
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << prefix + QString::number(i);
        return out.join(u'\n');
    }

    // The editor holds a raw pointer to this, so it is declared first and outlives the editor.
    std::unique_ptr<CodeLineEditingControllerImpl> controller;
    CodeScrollController scroll;
    std::unique_ptr<CodeEditor> editor;
};

} // namespace mirt::engine

// Table tests of the editor views take selections as data.
Q_DECLARE_METATYPE(mirt::engine::CodeLineSelection)

// The outline panels: rows with indents and the active mark, "No headings", the editor
// outline's tap to the heading and the preview outline's tap that closes its drawer.

#include "editor/editor_state_notifier.h"
#include "platform/localized_text.h"
#include "preview/note_editor_outline.h"
#include "preview/note_outline_list.h"
#include "preview/note_outline_list_tile.h"
#include "preview/note_preview_outline.h"
#include "preview/preview_outline_notifier.h"

#include <QDir>
#include <QLabel>
#include <QImage>
#include <QTest>

using mirt::editor::EditorStateNotifier;
using mirt::editor::MarkdownHeading;
using mirt::preview::NoteEditorOutline;
using mirt::preview::NoteOutlineList;
using mirt::preview::NoteOutlineListTile;
using mirt::preview::NotePreviewOutline;
using mirt::preview::PreviewOutlineNotifier;

// The panels are driven through their state holders and their rows, without the note page around
// them.
class NoteOutlineWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void emptyOutlinesSayNoHeadings()
    {
        EditorStateNotifier state;
        // No tap callback is needed here, since an empty outline has no rows to tap.
        NoteEditorOutline outline(state, {});
        QVERIFY(outline.list()->isEmptyShown());
        const auto* label = outline.findChild<QLabel*>(QStringLiteral("NoteOutlineEmpty"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), mirt::platform::localized("No headings", "暂无标题"));
    }

    void editorOutlineMarksTheHeadingBeingReadAndJumpsOnTap()
    {
        EditorStateNotifier state;
        int chosen = 0;
        NoteEditorOutline outline(state, [&chosen] { ++chosen; });
        outline.resize(240, 300);
        // Level, title and the start and end offsets. The start is where a tap puts the cursor:
        // "Deep" leads to 200.
        state.updateHeadingItems({{1, QStringLiteral("Intro"), 0, 7},
                                  {2, QStringLiteral("Details"), 100, 109},
                                  {3, QStringLiteral("Deep"), 200, 206}});
        QCOMPARE(outline.list()->rows().size(), 3);
        QCOMPARE(outline.highlightedIndex(), std::nullopt); // no viewport yet, no tap
        // Offset 50 lies between the headings at 0 and 100, and the mark goes to the following
        // one, index 1, not to the one already passed.
        state.updateViewportTopOffset(50);
        QCOMPARE(outline.highlightedIndex(), 1);
        QVERIFY(outline.list()->tile(1)->isActive());
        QVERIFY(!outline.list()->tile(0)->isActive());

        outline.show();
        // The click goes to a real widget position, so the window has to be on screen and laid out
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&outline));
        NoteOutlineListTile* deep = outline.list()->tile(2);
        QTest::mouseClick(deep, Qt::LeftButton, {}, deep->rect().center());
        QCOMPARE(state.state().cursorOffset, 200);
        // The callback may come after the click has returned, so the check waits for it, while the
        // cursor offset is compared at once.
        QTRY_COMPARE(chosen, 1);

        // Rows are indented by level: the third row's text starts 32 px in.
        QCOMPARE(outline.list()->tile(2)->level(), 3);
        const QImage shot = outline.grab().toImage();
        QVERIFY(!shot.isNull());
        // Leaves a picture in the temporary directory for a look by eye; whether saving worked
        // does not affect the result.
        shot.save(QDir::temp().filePath(QStringLiteral("note_editor_outline.png")));
    }

    void previewOutlineTapScrollsThenAsksToClose()
    {
        PreviewOutlineNotifier outline;
        QList<int> taps;
        int closes = 0;
        NotePreviewOutline panel(
            outline, [&taps](int index) { taps << index; }, [&closes] { ++closes; });
        panel.resize(240, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.list()->isEmptyShown());
        // The items come before the active index, because an index outside the current list is not
        // kept.
        outline.updateItems({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}});
        outline.updateActiveIndex(1);
        QVERIFY(!panel.list()->isEmptyShown());
        QVERIFY(panel.list()->tile(1)->isActive());
        NoteOutlineListTile* first = panel.list()->tile(0);
        QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
        // The tile is fetched again rather than reused, and tapping the same row twice must report
        // it twice.
        QTest::mouseClick(panel.list()->tile(0), Qt::LeftButton, {}, first->rect().center());
        QCOMPARE(taps, (QList<int>{0, 0}));
        // One request to close for each tap, awaited because it may arrive after the taps were
        // reported.
        QTRY_COMPARE(closes, 2);
    }
};

QTEST_MAIN(NoteOutlineWidgetsTest)
#include "note_outline_widgets_test.moc"

// The find and replace panel over the editor's real controller: overlay or page by window
// width, where its query comes from, the list area, replace mode, choosing a match, the
// search history and Escape.

#include "../ui_kit/qtest_registry.h"
#include "editor_tools/find/find_replace_list_model.h"
#include "editor_tools/find/find_replace_overlay_host.h"
#include "editor_tools/find/find_replace_route_page.h"
#include "editor_tools/find/find_replace_screen.h"
#include "editor_tools/find/note_editor_find_replace_support.h"
#include "editor_tools/find/note_editor_find_tools.h"
#include "editor_tools/find/note_editor_search_indicator_commands.h"
#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "editor_tools/find/note_editor_search_indicator_title_binding.h"
#include "editor_tools/find/search_history_manager.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "editor_tools_fixture.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/logging.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/modal_overlay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

using namespace mirt::editor_tools;
using mirt::testing::EditorToolsFixture;

namespace {

// Runs the event loop a fixed number of times, so that events posted while handling earlier ones
// are handled too. It does not wait for timers: a test that depends on a delay must wait for that
// itself, as the screenshots do for the replace preview.
void settlePanel()
{
    // One pass may handle an event whose handler posts another; the later passes give such
    // follow-up work a chance to finish before a test reads the widgets.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// A window and the state container, an editor over `text` and the host's indicator; the panel
// opens from them as the editor's find support opens it.
struct PanelHost {
    // Members are destroyed in reverse order, so the task and the window go first. The container,
    // editor and indicator, whose addresses open() hands to the panel, must stay declared above
    // them to outlive both.
    mirt::platform::ProviderContainer container;
    EditorToolsFixture editor;
    NoteEditorSearchIndicatorNotifier indicator;
    QWidget window;
    // Empty until the first open(), then the task of the latest opening. It has to be kept because
    // isClosed() reads from it whether the panel has finished.
    std::optional<QCoro::Task<void>> shown;
    // Counts the onClosed calls, so a test can tell one closing from two.
    int editorFocusRequests = 0;
    // Counts the onMatchSelected calls, which come when a match is chosen.
    int reveals = 0;

    // The default width of 900 lies above the 600 boundary, so a test that gives no width gets the
    // overlay; one that needs the page passes a smaller width.
    explicit PanelHost(const QString& text, int width = 900, int height = 700) : editor(text)
    {
        // Each host has its own store in memory, so the queries of one test do not turn up in the
        // history another test counts. The override is in place before anything reads the
        // provider.
        container.overrideWith(mirt::platform::preferencesStoreProvider, [](auto&) {
            return std::make_unique<mirt::platform::InMemoryPreferencesStore>();
        });
        // Switched off before any panel opens, so opening and closing the page need no animation
        // time in these tests.
        FindReplaceRoutePage::setAnimationsEnabled(false);
        window.resize(width, height);
        // The window is shown before the panel opens in it. The wait's result is dropped on
        // purpose: a timeout here does not fail the test by itself.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // May be called again on the same host after the panel has closed. The indicator keeps its
    // session between openings, so a test that wants an empty field or its own initial query calls
    // clearSession() first.
    void open(std::optional<QString> initialQuery = std::nullopt, bool readOnly = false)
    {
        // The callbacks capture this host and write to its counters and indicator, so the host
        // must stay where it is for as long as the panel is open.
        shown = FindReplaceScreen::push(FindReplaceOpenRequest{
            .context = &window,
            .initialQuery = std::move(initialQuery),
            .readOnly = readOnly,
            .onMatchSelected = [this] { ++reveals; },
            .onClosed = [this] { ++editorFocusRequests; },
            .onSessionChanged =
                [this](const QString& query, const QList<MatchResult>& matches,
                       std::optional<int> current) {
                    // The matches are stored before the current index, since the index points into
                    // that list.
                    indicator.updateSession(query, matches);
                    indicator.setCurrentMatchIndex(current);
                },
            .ref = &container,
            .searchIndicator = &indicator,
            .adapter = &editor.adapter,
        });
        settlePanel();
    }

    // Looks the panel up each time instead of keeping a pointer, because a closed panel's widget
    // is destroyed and the next opening makes a new one. The result is null while no panel is
    // there.
    [[nodiscard]] FindReplaceScreen* screen() const { return window.findChild<FindReplaceScreen*>(); }
    // False before the first open(), when there is no task yet.
    [[nodiscard]] bool isClosed() const { return shown && shown->isReady(); }
    // Reads the same provider from the same container that the panel receives as its ref.
    [[nodiscard]] SearchHistoryManager history()
    {
        return SearchHistoryManager(&container.read(mirt::platform::preferencesStoreProvider));
    }
    // Replaces the whole text of the field in one change, not key by key, then lets the search
    // run. An empty string clears the field.
    void type(const QString& query)
    {
        screen()->findField()->setText(query);
        settlePanel();
    }
    // Leaves through the panel's own closing path and returns once the widgets are gone, so the
    // host can be opened again straight away.
    void close()
    {
        screen()->closePanel();
        settlePanel();
        waitGone();
    }
    // The panel closed and its widgets are gone.
    void waitGone()
    {
        // A failing QTRY_VERIFY by default returns only from this helper, not from the test that
        // called it.
        QTRY_VERIFY(isClosed());
        QTRY_VERIFY(window.findChild<FindReplaceScreen*>() == nullptr);
    }
    // Answers the open confirmation.
    void answer(const QString& id)
    {
        // The dialog is opened by a running coroutine and may not be there yet, so its appearance
        // is polled for before it is answered.
        QTRY_VERIFY(!mirt::ui_kit::AppAlertDialog::openDialogs(&window).isEmpty());
        // The last entry is taken as the dialog to answer; the tests pass "ok" or "cancel" as the
        // id.
        mirt::ui_kit::AppAlertDialog::openDialogs(&window).constLast()->done(id);
        settlePanel();
    }
};

// Qt Test runs each private slot as a test of its own, except the one ending in _data, which
// supplies rows. The tests build their own PanelHost, so no session or history passes from one to
// the next.
class FindReplacePanelTest final : public QObject {
    Q_OBJECT
private slots:
    void theFormFollowsTheWindowWidth_data()
    {
        // The column names must match the names given to QFETCH in the test. The two rows sit on
        // either side of the boundary: 600 is the smallest overlay width and 599 the largest page
        // width.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("overlay");
        QTest::newRow("600 is an overlay") << 600 << true;
        QTest::newRow("599 is a page") << 599 << false;
    }
    void theFormFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, overlay);
        PanelHost host(u"alpha"_qs, width);
        host.open();
        QVERIFY(host.screen() != nullptr);
        // Both host types are looked for, so a panel that opened in both forms at once would fail
        // as well as one in the wrong form.
        QCOMPARE(host.window.findChild<FindReplaceOverlayHost*>() != nullptr, overlay);
        QCOMPARE(host.window.findChild<FindReplaceRoutePage*>() != nullptr, !overlay);
        QCOMPARE(host.screen()->presentation(),
                 overlay ? FindReplacePresentation::overlay : FindReplacePresentation::route);
        host.close();
        QTRY_VERIFY(host.isClosed());
    }

    void aStoredQueryBeatsTheSelectionUntilCleared()
    {
        PanelHost host(u"one two one"_qs);
        // The stored session has the keyword "two" but an empty match list, so the one result
        // checked below can only come from the panel searching the text again.
        host.indicator.updateSession(u"two"_qs, {});
        host.open(u"one"_qs);
        QCOMPARE(host.screen()->findField()->text(), u"two"_qs);
        QCOMPARE(host.screen()->results().size(), 1);
        host.close();
        QTRY_VERIFY(host.isClosed());
        host.indicator.clearSession();
        // The blanks around the initial query are trimmed: "  one " becomes "one", which occurs
        // twice in "one two one".
        host.open(u"  one "_qs);
        QCOMPARE(host.screen()->findField()->text(), u"one"_qs);
        QCOMPARE(host.screen()->results().size(), 2);
        // The count reaches the indicator through onSessionChanged, which shows that the panel
        // reports its results and does not just list them.
        QCOMPARE(host.indicator.state().totalMatches(), 2);
        host.close();
        QTRY_VERIFY(host.isClosed());
    }

    void theListAreaSaysWhatIsThere()
    {
        PanelHost host(u"text (here)"_qs);
        host.open();
        QCOMPARE(host.screen()->listMessage(), u"Enter search content"_qs);
        host.type(u"zz"_qs);
        QCOMPARE(host.screen()->listMessage(), u"No matches found"_qs);
        // Regular expressions stay on for the rest of this opening, so "(" is an unclosed group
        // and not a plain bracket, which the text does contain.
        host.screen()->toggleOption(FindReplaceScreen::Option::useRegex);
        host.type(u"("_qs);
        // An invalid expression is no error for the user: just no matches.
        QCOMPARE(host.screen()->listMessage(), u"No matches found"_qs);
        // The keyword is reported even though the expression cannot be used, with a total of zero.
        QCOMPARE(host.indicator.state().keyword, u"("_qs);
        QCOMPARE(host.indicator.state().totalMatches(), 0);
        // "text (here)" has one "e" in "text" and two in "here", which makes three.
        host.type(u"e"_qs);
        QCOMPARE(host.screen()->listHeaderTitle(), u"Search results (3)"_qs);
        host.close();
        QTRY_VERIFY(host.isClosed());
        // Without this the next opening would take "e" from the stored session and list matches
        // instead of the history.
        host.indicator.clearSession();
        host.open();
        // The last query went into the history, which an empty field now shows.
        QCOMPARE(host.screen()->listHeaderTitle(), u"Recent searches"_qs);
        // Just one row: "zz" and "(" were typed during the same opening but replaced before it
        // closed, so they were not stored.
        QCOMPARE(host.screen()->listModel()->rowCount(), 1);
        host.close();
        QTRY_VERIFY(host.isClosed());
    }

    void anIncompletePatternIsNoFailure()
    {
        // Every keystroke of "(ab" is refused until the pattern closes: nothing of it may read as
        // a failure in the log.
        static QStringList failures;
        // A message handler is a plain function pointer, so the lambda cannot capture and the list
        // has to be static. Being static it outlives the test and is emptied first.
        failures.clear();
        // The handler that was installed before is kept, to be put back at the end.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                // Messages in a category starting with "mirt." count when they are above debug and
                // info. A message holding the text tested below counts whatever its category and
                // level.
                const bool ours = context.category != nullptr &&
                                  qstrncmp(context.category, "mirt.", 5) == 0;
                if ((ours && type != QtDebugMsg && type != QtInfoMsg) ||
                    message.contains(u"堆栈跟踪"_qs))
                    failures << message;
            });
        // Logging is turned on for this test so that an empty list means nothing was reported, not
        // that logging was off. The earlier setting is restored afterwards.
        const bool wasEnabled = mirt::platform::Logging::isEnabled();
        mirt::platform::Logging::setEnabled(true);
        PanelHost host(u"text (ab) ab"_qs);
        host.open();
        host.screen()->toggleOption(FindReplaceScreen::Option::useRegex);
        for (const QString& typed : {u"("_qs, u"(a"_qs, u"(ab"_qs})
            host.type(typed);
        QCOMPARE(host.screen()->listMessage(), u"No matches found"_qs);
        // As an expression "(ab)" is a group that matches "ab", so it is found at 6 inside the
        // brackets and again at 10. Taken as plain text it would be found once.
        host.type(u"(ab)"_qs);
        QCOMPARE(host.screen()->results().size(), 2);
        host.close();
        // The handler and the logging setting go back before the final check, because a failing
        // QVERIFY2 leaves the function at once.
        qInstallMessageHandler(previous);
        mirt::platform::Logging::setEnabled(wasEnabled);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    void theTrashOpensInFindMode()
    {
        PanelHost host(u"abc"_qs);
        // Leaves a form state in the indicator before opening, so the test shows that readOnly
        // decides the mode and not what an earlier session left behind.
        host.indicator.updateFindReplaceFormState(u"b"_qs, true, true, false, u"x"_qs, false);
        host.open(std::nullopt, true);
        QVERIFY(!host.screen()->isReplaceMode());
        QVERIFY(!host.screen()->replaceToggle()->isEnabled());
        // Calls the method directly, past the disabled button: the panel itself must refuse
        // replace mode when read-only.
        host.screen()->toggleReplaceMode(true);
        QVERIFY(!host.screen()->isReplaceMode());
        host.close();
        QTRY_VERIFY(host.isClosed());
    }

    void replacingThreeOfFiveKeepsTheCaretAndLeavesTwo()
    {
        PanelHost host(u"a1 a2 a3 a4 a5"_qs);
        // The text has 14 characters, so the caret stands at its very end.
        host.editor.caret(14);
        host.open();
        host.screen()->toggleReplaceMode(true);
        host.type(u"a"_qs);
        QCOMPARE(host.screen()->results().size(), 5);
        // After a search nothing is ticked, so Replace is off.
        QVERIFY(host.screen()->selection().isEmpty());
        QVERIFY(!host.screen()->replaceButton()->isEnabled());
        // The numbers are positions in the result list, counted from zero: a1, a3 and a5 are
        // ticked, a2 and a4 are left.
        host.screen()->toggleMatchSelection(0);
        host.screen()->toggleMatchSelection(2);
        host.screen()->toggleMatchSelection(4);
        QVERIFY(host.screen()->replaceButton()->isEnabled());
        // Deleting the matches shortens the text; the caret is clamped to its new length.
        host.screen()->replaceField()->setText(QString());
        // The task waits for the confirmation, so it is held in a variable, the dialog is
        // answered, and only then is the task expected to be ready.
        auto replace = host.screen()->performReplace();
        host.answer(u"ok"_qs);
        QTRY_VERIFY(replace.isReady());
        QCOMPARE(host.editor.text(), u"1 a2 3 a4 5"_qs);
        // Three deleted letters take the text from 14 to 11 characters, so a caret at 14 comes to
        // rest at 11.
        QCOMPARE(host.editor.selection(), mirt::engine::TextSelection::collapsed(11));
        // The panel has searched again after replacing: the two results are the untouched a2 and
        // a4, and the new list starts with no ticks.
        QCOMPARE(host.screen()->results().size(), 2);
        QVERIFY(host.screen()->selection().isEmpty());
        host.close();
        QTRY_VERIFY(host.isClosed());
    }

    // Typing just before merges into one undo step with it unless the replacement opens its
    // own: one undo takes back the replacement and nothing else.
    void oneUndoTakesBackTheReplacementAlone()
    {
        // Two edits precede the replacement, "!" through the controller and "?" through the
        // adapter, so there is recent typing a replacement could merge with.
        PanelHost host(u"tea and tea"_qs);
        host.editor.caret(11);
        host.editor.controller.replaceSelection(u"!"_qs);
        host.editor.adapter.setValue({u"tea and tea!?"_qs, mirt::engine::TextSelection::collapsed(13)});
        host.open(u"tea"_qs);
        host.screen()->toggleReplaceMode(true);
        host.screen()->replaceField()->setText(u"milk"_qs);
        host.screen()->selectAll();
        auto replace = host.screen()->performReplace();
        host.answer(u"ok"_qs);
        QTRY_VERIFY(replace.isReady());
        QCOMPARE(host.editor.text(), u"milk and milk!?"_qs);
        // A single undo must give "tea and tea!?". If the steps had merged, "?" or "!?" would
        // vanish along with the replacement.
        host.editor.controller.undo();
        QCOMPARE(host.editor.text(), u"tea and tea!?"_qs);
        host.editor.controller.redo();
        QCOMPARE(host.editor.text(), u"milk and milk!?"_qs);
        host.close();
    }

    // The title bar's counter over the editor's own find tools: after a replacement of every
    // match, undo brings the matches back into the text and the counter with them; redo takes
    // both away again, and an edit in the editor counts like the others.
    void theCounterFollowsUndoAndRedoOfAReplacement()
    {
        PanelHost host(u"tea and tea and tea"_qs);
        // The tools and the binding refer to the host, and the binding also to the tools. Declared
        // in this order they are destroyed before what they refer to.
        NoteEditorFindTools tools({.adapter = host.editor.adapter,
                                   .context = [&host] { return &host.window; },
                                   .isMounted = [] { return true; },
                                   .searchIndicator = [&host] { return &host.indicator; }});
        NoteEditorSearchIndicatorTitleBinding binding(
            {.indicator = host.indicator,
             .selectedMatchIndex = [&tools](const QList<MatchResult>& matches) {
                 return tools.support().findSelectedSearchMatchIndex(matches);
             }},
            &host.window);
        host.open(u"tea"_qs);
        host.screen()->toggleReplaceMode(true);
        host.screen()->replaceField()->setText(u"milk"_qs);
        host.screen()->selectAll();
        auto replace = host.screen()->performReplace();
        host.answer(u"ok"_qs);
        QTRY_VERIFY(replace.isReady());
        host.close();
        // No "tea" is left once each one has become "milk", so there is neither a match nor a
        // current one.
        QCOMPARE(binding.title()->counterText(), u"0/0"_qs);

        // The steps build on each other: each starts from the text and history the previous one
        // left, so they cannot be reordered. In the counter "?" stands for no selected match, so
        // "?/3" means three matches with none of them current.
        const struct {
            const char* step;
            std::function<void()> run;
            QString text;
            QString counter;
        } steps[] = {
            {"undo", [&] { host.editor.controller.undo(); }, u"tea and tea and tea"_qs, u"?/3"_qs},
            {"redo", [&] { host.editor.controller.redo(); }, u"milk and milk and milk"_qs, u"0/0"_qs},
            {"undo again", [&] { host.editor.controller.undo(); }, u"tea and tea and tea"_qs, u"?/3"_qs},
            {"typed", [&] {
                 // Typing "tea " at the start adds a fourth match to the three that undo brought
                 // back.
                 host.editor.caret(0);
                 host.editor.controller.replaceSelection(u"tea "_qs);
             }, u"tea tea and tea and tea"_qs, u"?/4"_qs},
            {"next", [&] {
                 // The text is now 23 characters long, so the caret is behind the last match. The
                 // next match wraps round to the first, which gives "1/4".
                 host.editor.caret(23);
                 tools.commands().goToNextMatch();
             }, u"tea tea and tea and tea"_qs, u"1/4"_qs},
        };
        for (const auto& step : steps) {
            step.run();
            // Lets work queued by the step reach the counter before it is read.
            QCoreApplication::processEvents();
            QVERIFY2(host.editor.text() == step.text, step.step);
            QVERIFY2(binding.title()->counterText() == step.counter,
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(step.step),
                                                             binding.title()->counterText())));
        }
        // The next opening of the panel lists what the text holds now.
        host.open();
        // No query is passed here: "tea" comes from the indicator's session and is searched in the
        // present text.
        QCOMPARE(host.screen()->results().size(), 4);
        host.close();
    }

    void aCancelledOrStaleReplaceCutsNothing()
    {
        PanelHost host(u"x y x"_qs);
        host.open(u"x"_qs);
        host.screen()->toggleReplaceMode(true);
        host.screen()->replaceField()->setText(u"Z"_qs);
        // Ticks both matches, at 0 and at 4.
        host.screen()->selectAll();
        auto cancelled = host.screen()->performReplace();
        host.answer(u"cancel"_qs);
        QTRY_VERIFY(cancelled.isReady());
        QCOMPARE(host.editor.text(), u"x y x"_qs);
        // A script edits the note while the panel is open: the old ranges no longer fit.
        host.editor.adapter.setValue({u"yy x y x"_qs, mirt::engine::TextSelection::collapsed(0)});
        // In "yy x y x" the old ranges at 0 and 4 cover "y" and a blank, so replacing there would
        // damage the text. The panel must notice this even though the user confirms.
        auto stale = host.screen()->performReplace();
        host.answer(u"ok"_qs);
        QTRY_VERIFY(stale.isReady());
        QCOMPARE(host.editor.text(), u"yy x y x"_qs);
        // The list was rebuilt from the changed text, where the first "x" is at 3, and the ticks
        // made for the old ranges are gone.
        QCOMPARE(host.screen()->results().first().start, 3);
        QVERIFY(host.screen()->selection().isEmpty());
        host.close();
        QTRY_VERIFY(host.isClosed());
    }

    void choosingTheThirdMatchSelectsItAndCloses()
    {
        PanelHost host(u"ab ab ab ab"_qs);
        host.open(u"ab"_qs);
        QCOMPARE(host.screen()->results().size(), 4);
        QListView* list = host.screen()->listView();
        // visualRect() is given in viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        const QRect row = list->visualRect(host.screen()->listModel()->index(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // Choosing a match closes the panel by itself, so the test only waits and does not call
        // close().
        host.waitGone();
        // Each "ab" and its blank take three characters, so the third match covers 6 to 8.
        QCOMPARE(host.editor.selection(), (mirt::engine::TextSelection{6, 8}));
        QCOMPARE(host.reveals, 1);
        // The stored index counts from zero, unlike the title bar's counter, which counts from
        // one.
        QCOMPARE(host.indicator.state().currentMatchIndex, 2);
    }

    void theHistoryKeepsTwentyDistinctQueries()
    {
        PanelHost host(u"text"_qs);
        SearchHistoryManager history = host.history();
        // q0 to q20 are 21 queries for 20 places. The newest comes first and the oldest, q0, falls
        // out.
        for (int i = 0; i < 21; ++i)
            history.addHistory(QStringLiteral("q%1").arg(i));
        QStringList stored = history.getHistory();
        QCOMPARE(stored.size(), 20);
        QCOMPARE(stored.first(), u"q20"_qs);
        QVERIFY(!stored.contains(u"q0"_qs));
        // The blanks are trimmed, so this is the q5 already stored: it moves to the front and is
        // not added twice. "Q5" differs in case and counts as a new query, yet the size stays at
        // 20.
        history.addHistory(u" q5 "_qs);
        history.addHistory(u"Q5"_qs);
        stored = history.getHistory();
        QCOMPARE(stored.mid(0, 2), (QStringList{u"Q5"_qs, u"q5"_qs}));
        QCOMPARE(stored.size(), 20);
        // Removal respects case too: only "Q5" goes and "q5" becomes the first entry.
        history.removeHistory(u"Q5"_qs);
        QCOMPARE(history.getHistory().first(), u"q5"_qs);

        // A query typed and cleared before the panel closes is not stored.
        host.open();
        host.type(u"abandoned"_qs);
        host.type(QString());
        host.close();
        QTRY_VERIFY(host.isClosed());
        QVERIFY(!history.getHistory().contains(u"abandoned"_qs));
    }

    void escapeTwiceClosesOnceAndFocusesTheEditor()
    {
        PanelHost host(u"abc"_qs);
        host.open(u"b"_qs);
        QWidget* field = host.screen()->findField();
        QTest::keyClick(field, Qt::Key_Escape);
        // The second Escape goes to the window after the first has already asked the panel to
        // close, and must not trigger onClosed again.
        QTest::keyClick(&host.window, Qt::Key_Escape);
        settlePanel();
        host.waitGone();
        QCOMPARE(host.editorFocusRequests, 1);
        // Closing keeps the keyword in the indicator, where the next opening finds it.
        QCOMPARE(host.indicator.state().keyword, u"b"_qs);
    }

    // The confirmation takes the keyboard while it asks; once answered the keyboard is back on
    // the form, so Escape still leaves the narrow window's page.
    void afterAConfirmedReplaceEscapeLeavesTheNarrowPage()
    {
        // A width of 500 is below 600, so the panel opens as a page.
        PanelHost host(u"a1 a2"_qs, 500);
        // QApplication::focusWidget() is null unless a window of the application is active, so the
        // check further down depends on this.
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        host.open();
        host.screen()->toggleReplaceMode(true);
        host.type(u"a"_qs);
        host.screen()->toggleMatchSelection(0);
        // The button has the focus when the dialog opens, but it is disabled once the replacement
        // has emptied the ticks. The focus must therefore end up on some other widget of the page.
        host.screen()->replaceButton()->setFocus();
        auto replace = host.screen()->performReplace();
        host.answer(u"ok"_qs);
        QTRY_VERIFY(replace.isReady());
        // The replace field was left empty, so the ticked "a" is simply deleted.
        QCOMPARE(host.editor.text(), u"1 a2"_qs);
        auto* page = host.window.findChild<FindReplaceRoutePage*>();
        QVERIFY(page != nullptr);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr && page->isAncestorOf(focus));
        // The key is sent to the widget that really has the focus, as a key press by the user
        // would be.
        QTest::keyClick(focus, Qt::Key_Escape);
        host.waitGone();
    }

    // Pictures for a person to look at: only when FIND_SCREENSHOT_DIR names a folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("FIND_SCREENSHOT_DIR");
        // QSKIP leaves the function and reports the test as skipped, not as passed.
        if (folder.isEmpty())
            QSKIP("FIND_SCREENSHOT_DIR is not set");
        using mirt::ui_kit::AppBrightness;
        const QString note = u"# Garden plan\nWater the tomatoes every morning before the sun is high.\n"
                             "- tomatoes: 6 plants\n- basil next to the tomatoes\nThe tomatoes "
                             "need support once they are taller than a hand."_qs;
        // Two brightnesses times two widths give four pictures. The style is applied before each
        // host is built, so its widgets are created under it.
        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            mirt::ui_kit::AppStyle::apply(mirt::ui_kit::DesktopCompactThemeApply::applyIfNeeded(
                mirt::ui_kit::AppTheme::base(brightness), 1.0));
            // 1000 is wide enough for the overlay and 420 gives the page.
            for (const int width : {1000, 420}) {
                PanelHost host(note, width, 720);
                // Stands in for the editor behind the panel. It is created before the panel, so
                // the panel is stacked above it, and it needs show() because a child added to a
                // visible window starts hidden.
                auto* backdrop = new QLabel(QStringLiteral("Editor"), &host.window);
                backdrop->setGeometry(host.window.rect());
                backdrop->setAlignment(Qt::AlignCenter);
                backdrop->show();
                host.open(u"tomatoes"_qs);
                if (width == 1000) {
                    host.screen()->toggleReplaceMode(true);
                    host.screen()->replaceField()->setText(u"peppers"_qs);
                    host.screen()->toggleMatchSelection(1);
                    // The preview of the replacement comes after a delay, which settlePanel() does
                    // not wait for; 50 ms are added as a margin.
                    QTest::qWait(FindReplaceScreen::kReplacePreviewDelayMs + 50);
                }
                settlePanel();
                // This first picture is thrown away. Grabbing lays out and paints the widgets, and
                // whatever that sets off is settled before the picture that is saved.
                host.window.grab();
                settlePanel();
                // A picture that cannot be written fails the test. The names follow the form and
                // the brightness, for example find_overlay_light.png.
                QVERIFY(host.window.grab().save(
                    QStringLiteral("%1/find_%2_%3.png")
                        .arg(folder, width == 1000 ? u"overlay"_qs : u"page"_qs,
                             brightness == AppBrightness::dark ? u"dark"_qs : u"light"_qs)));
                host.close();
                QTRY_VERIFY(host.isClosed());
            }
        }
    }
};

} // namespace

// A class with Q_OBJECT in a .cpp file needs moc's output included after it, which is why the
// include below stands at the end.
MIRT_REGISTER_QTEST(FindReplacePanelTest)

#include "find_replace_panel_test.moc"

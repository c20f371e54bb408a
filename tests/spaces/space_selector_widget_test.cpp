// The space and tag selector on screen (offscreen): keyboard focus and activation, the focus
// moving to the filter's tag once the catalogue delivers it, the query history across
// openings, the body's texts, and the overlay and sheet by window width. With
// MIRT_SCREENSHOT_DIR set, pictures of both in light and dark are saved there.

#include "platform/provider_container.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/open_space_selector.h"
#include "spaces/space_list_notifier.h"
#include "spaces/space_selector_content.h"
#include "spaces/space_selector_overlay.h"
#include "spaces/space_selector_overlay_panel.h"
#include "spaces/space_selector_sheet.h"
#include "spaces/tag_catalog.h"
#include "spaces/tag_selector_list_section.h"
#include "test_gate.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "ui_kit/modal_overlay.h"
#include "vesko/wire/errors.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace mirt::spaces;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::CoreTextInt64Map;
using mirt::core_bridge::NoteCount;
using mirt::core_bridge::SpaceItem;
using mirt::core_bridge::SpaceListOut;
using mirt::core_bridge::TagFlatListItem;
using mirt::core_bridge::TagFlatListOut;
using mirt::platform::NotifierBase;
using mirt::platform::ProviderContainer;
using mirt::testing::Gate;
using mirt::ui_kit::DesktopOverlayFocusRestoreReason;
using mirt::ui_kit::PickerInteractionProfile;
using vesko::wire::CoreCallException;
using OptionalText = std::optional<QString>;
using Reason = DesktopOverlayFocusRestoreReason;

// Drives SpaceSelectorContent with real key and mouse events against a fake core and a fake tag
// fetch. Before each test, init() builds a provider container and a window; makeContent() then
// places a selector in that window, the lists arrive asynchronously, and activations come back
// through the filter notifier and the recorded close reasons. Because loading is asynchronous,
// tests wait for an expected row count before sending input. The last test instead opens the
// selector through OpenSpaceSelector, which picks the overlay or the sheet itself.
Q_DECLARE_METATYPE(PickerInteractionProfile)

namespace {

// Gives the readiness link a notifier to listen to; nothing in these tests makes it notify.
class ReadySource final : public NotifierBase {};

// Answers just the two calls the space list needs, from fixed data. The notifier gets a reference
// to this object, so changing failList affects the next load without rebuilding anything.
class SpacesCore final : public mirt::core_bridge::CoreLibApi {
public:
    bool failList = false;

    QCoro::Task<SpaceListOut> spaceList() override
    {
        // Since this function is a coroutine, the exception reaches whoever awaits the task and is
        // not thrown at the call itself.
        if (failList)
            throw CoreCallException(QStringLiteral("list refused"));
        std::vector<SpaceItem> items{{"s1", "Work"}, {"s2", "Reading"}};
        co_return SpaceListOut{CoreList<SpaceItem>(std::move(items))};
    }

    QCoro::Task<NoteCount> noteCount() override
    {
        co_return NoteCount{CoreTextInt64Map({{"", 3}, {"s1", 2}, {"s2", 5}})};
    }
};

// The path is expected with a trailing slash. Empty parts are skipped when the name is taken, so
// "a/b/" gives "b".
TagFlatListItem tagItem(const QString& id, const QString& parentId, const QString& fullPath,
                        int64_t count)
{
    TagFlatListItem tag;
    tag.id = id;
    tag.parentId = parentId;
    tag.fullPath = fullPath;
    tag.name = fullPath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    tag.noteCount = count;
    return tag;
}

mirt::ui_kit::AppTheme compactTheme(bool dark)
{
    return mirt::ui_kit::DesktopCompactThemeApply::applyIfNeeded(
        mirt::ui_kit::AppTheme::base(dark ? mirt::ui_kit::AppBrightness::dark
                                          : mirt::ui_kit::AppBrightness::light),
        mirt::ui_kit::DesktopCompactTypography::userScaleForTextSize(14));
}

// Handling one event can post further ones, such as layout requests or queued calls, so several
// passes are made. It does not wait for time to pass; results that arrive later need a QTRY check.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class SpaceSelectorWidgetTest : public QObject {
    Q_OBJECT

private:
    SpacesCore m_core;
    ReadySource m_ready;
    std::unique_ptr<ProviderContainer> m_container;
    std::vector<TagFlatListItem> m_tags;
    // Holds back the next tag fetch until the gate opens. The fetch takes the pointer and clears
    // it, so the one after runs freely. The test owns the gate and must keep it alive until the
    // held fetch has gone on.
    Gate* m_holdTags = nullptr;
    bool m_failTags = false;
    // Counts started fetches, including held and failing ones.
    int m_tagFetches = 0;
    std::unique_ptr<QWidget> m_window;
    // One entry per close request, so tests can check both the reason and that closing was asked
    // for just once.
    std::vector<Reason> m_closes;

    // The window owns the returned content, which keeps a reference to the container. The close
    // callback only records the reason, so the content stays alive after an activation and a test
    // can go on sending it keys, or delete it to imitate a real close.
    SpaceSelectorContent* makeContent(PickerInteractionProfile profile)
    {
        SpaceSelectorContent::Options options;
        options.profile = profile;
        options.onClose = [this](Reason reason) { m_closes.push_back(reason); };
        auto* content = new SpaceSelectorContent(*m_container, std::move(options), m_window.get());
        content->resize(m_window->size());
        content->show();
        settle();
        return content;
    }

    // Reads from the same container as the content, so both see one filter.
    FilterStateNotifier& filter() { return m_container->read(filterStateProvider); }

private slots:
    void initTestCase()
    {
        mirt::ui_kit::AppStyle::apply(compactTheme(false));
    }

    // Runs before each test function and each data row. The tag fetch and the space list provider
    // are replaced before any content is made, so the first load already goes to the fakes.
    void init()
    {
        // The catalogue is reset through a static call and does not go away with the container, so
        // tags loaded by the previous test must be cleared here.
        TagCatalog::resetForTesting();
        m_core = SpacesCore();
        m_closes.clear();
        m_holdTags = nullptr;
        m_failTags = false;
        m_tagFetches = 0;
        m_tags = {tagItem("1", "", "a/", 4), tagItem("2", "1", "a/b/", 2),
                  tagItem("3", "", "c/", 1)};
        tagFlatListWithNoteCountFn() = [this](OptionalText, bool,
                                              uint32_t page) -> QCoro::Task<TagFlatListOut> {
            // Tags and failure flag are copied before the wait. A held fetch therefore answers
            // with what was set when it started, whatever the test changes in the meantime.
            const auto items = m_tags;
            const bool fail = m_failTags;
            ++m_tagFetches;
            // Taking the pointer and nulling it in one step makes sure that a single fetch is
            // held.
            if (Gate* gate = std::exchange(m_holdTags, nullptr))
                co_await gate->wait();
            if (fail)
                throw CoreCallException(QStringLiteral("tags refused"));
            TagFlatListOut out;
            out.items = CoreList<TagFlatListItem>(items);
            out.page = page;
            // Everything fits on one page, so one catalogue load is one fetch; the retry test
            // counts on this.
            out.hasMore = false;
            co_return out;
        };
        m_container = std::make_unique<ProviderContainer>();
        // Reports the core as ready from the start, so the space list need not wait for a
        // notification.
        m_container->read(spaceListLinksProvider).connectCoreReadiness(&m_ready, [] {
            return SpaceListLinks::CoreReadiness{true, {}};
        });
        m_container->overrideWith(spaceListNotifierProvider, [this](ProviderContainer& c) {
            // The explicit auto& return type matters: without it the lambda would return a copy,
            // and a later change to m_core.failList would go unseen.
            return std::make_unique<SpaceListNotifier>(c.read(spaceListLinksProvider),
                                                       [this]() -> auto& { return m_core; });
        });
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first because its content refers to the container. Events still queued
        // are then handled while the container exists, and only after that is it destroyed.
        m_window.reset();
        settle();
        m_container.reset();
    }

    // All Notes, Inbox, Trash, Work (2), Reading (5), then the tags a, a/b, c.
    void arrowsMoveAndEnterActivates()
    {
        SpaceSelectorContent* content = makeContent(PickerInteractionProfile::desktopOverlay);
        // Five directories and three tags. Waiting for 8 makes sure both lists have arrived before
        // any key is sent.
        QTRY_COMPARE(content->model().selectableCount(), 8);
        QCOMPARE(content->focusedIndex(), std::optional<int>(0));
        // The text field keeps the keyboard focus throughout; the arrows move only the highlighted
        // index, which is separate from Qt's own focus.
        QTRY_VERIFY(content->filterField()->hasFocus());
        QTest::keyClick(content->filterField(), Qt::Key_Down);
        QTest::keyClick(content->filterField(), Qt::Key_Down);
        QCOMPARE(content->focusedIndex(), std::optional<int>(2));
        QTest::keyClick(content->filterField(), Qt::Key_End);
        QCOMPARE(content->focusedIndex(), std::optional<int>(7));
        QTest::keyClick(content->filterField(), Qt::Key_Down); // no wrap
        QCOMPARE(content->focusedIndex(), std::optional<int>(7));
        QTest::keyClick(content->filterField(), Qt::Key_Home);
        QCOMPARE(content->focusedIndex(), std::optional<int>(0));
        QTest::keyClick(content->filterField(), Qt::Key_Down);
        QTest::keyClick(content->filterField(), Qt::Key_Down);
        QTest::keyClick(content->filterField(), Qt::Key_Down);
        // Three steps down from 0 reach index 3, which is Work with the id s1.
        QTest::keyClick(content->filterField(), Qt::Key_Return);
        QCOMPARE(filter().state().spaceId, OptionalText("s1"));
        QCOMPARE(m_closes, std::vector<Reason>{Reason::activate});
        // A second Enter after closing changes nothing more.
        QTest::keyClick(content->filterField(), Qt::Key_Return);
        QCOMPARE(m_closes.size(), size_t(1));
    }

    void clickOnATagRowTogglesTheTag()
    {
        SpaceSelectorContent* content = makeContent(PickerInteractionProfile::desktopOverlay);
        QTRY_COMPARE(content->model().selectableCount(), 8);
        // The tags start at index 5 after the five directories, so 6 is a/b. Focus indexes and
        // rows are different numberings in the model, hence the conversion.
        const int row = content->model().rowOfFocusIndex(6); // a/b
        const QRect rect = content->list()->visualRect(content->model().index(row));
        // The click goes to the viewport, since visualRect gives viewport coordinates and an item
        // view receives its mouse events there.
        QTest::mouseClick(content->list()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(filter().state().tagFullPath, OptionalText("a/b/"));
        QCOMPARE(m_closes, std::vector<Reason>{Reason::activate});
    }

    void typingMovesTheFocusOnlyInTheOverlay_data()
    {
        QTest::addColumn<PickerInteractionProfile>("profile");
        QTest::addColumn<std::optional<int>>("before");
        QTest::addColumn<std::optional<int>>("after");
        QTest::newRow("overlay: back to row 0")
            << PickerInteractionProfile::desktopOverlay << std::optional<int>(2)
            << std::optional<int>(0);
        QTest::newRow("sheet: none, and still none")
            << PickerInteractionProfile::touchSheet << std::optional<int>() << std::optional<int>();
    }

    void typingMovesTheFocusOnlyInTheOverlay()
    {
        QFETCH(PickerInteractionProfile, profile);
        QFETCH(std::optional<int>, before);
        QFETCH(std::optional<int>, after);
        SpaceSelectorContent* content = makeContent(profile);
        QTRY_COMPARE(content->model().selectableCount(), 8);
        if (profile == PickerInteractionProfile::desktopOverlay) {
            QTest::keyClick(content->filterField(), Qt::Key_Down);
            QTest::keyClick(content->filterField(), Qt::Key_Down);
        } else {
            // Content built directly with the sheet profile leaves the field without focus and no
            // row highlighted. The sheet opened by OpenSpaceSelector in overlayOrSheetByWidth does
            // take the keys.
            QVERIFY(!content->filterField()->hasFocus());
        }
        QCOMPARE(content->focusedIndex(), before);
        // The index is compared right after setText without waiting, so the content has to react
        // to the text change synchronously.
        content->filterField()->setText(QStringLiteral("a"));
        QCOMPARE(content->focusedIndex(), after);
    }

    void focusMovesToTheTagRowOnceTheCatalogueDeliversIt()
    {
        filter().setTagFilter(QStringLiteral("a/b/"));
        Gate gate;
        // The gate has to be in place before the content is made, as a fetch that has already
        // started cannot be held.
        m_holdTags = &gate;
        SpaceSelectorContent* content = makeContent(PickerInteractionProfile::desktopOverlay);
        // Only the directories can be waited for here; the tags are still behind the gate.
        QTRY_COMPARE(content->model().directoryCount(), 5);
        QCOMPARE(content->focusedIndex(), std::optional<int>(0)); // All Notes holds the tag
        gate.open();
        // Once the tags are in, a/b sits at 6: five directories, then a at 5. The highlight moves
        // there without any key press.
        QTRY_COMPARE(content->focusedIndex(), std::optional<int>(6));
        // The overlay marks: a partial, a/b full.
        QCOMPARE(content->model().index(5).data(SpaceSelectorListModel::AppliedStateRole).toInt(),
                 int(TagPickerRowAppliedState::partial));
        QCOMPARE(content->model().index(6).data(SpaceSelectorListModel::AppliedStateRole).toInt(),
                 int(TagPickerRowAppliedState::full));
        QVERIFY(content->cancelTagButton()->isVisible());
        QTest::mouseClick(content->cancelTagButton(), Qt::LeftButton);
        QCOMPARE(filter().state().tagFullPath, OptionalText());
        QCOMPARE(m_closes, std::vector<Reason>{Reason::activate});
    }

    void altUpRecallsTheQueryOfAnEarlierOpening()
    {
        SpaceSelectorContent* first = makeContent(PickerInteractionProfile::desktopOverlay);
        QTest::keyClicks(first->filterField(), QStringLiteral("read"));
        // "read" matches Reading alone among directories and tags, so Enter has a single row to
        // activate.
        QTRY_COMPARE(first->model().selectableCount(), 1);
        QTest::keyClick(first->filterField(), Qt::Key_Return);
        QCOMPARE(filter().state().spaceId, OptionalText("s2"));
        // The close callback does not remove the content, so the first opening is ended by hand.
        // The query must therefore be remembered outside the content for the second one to find
        // it.
        delete first;
        SpaceSelectorContent* second = makeContent(PickerInteractionProfile::desktopOverlay);
        QTRY_VERIFY(second->filterField()->hasFocus());
        // Alt+Up walks the query history, whereas plain arrow keys move the highlight.
        QTest::keyClick(second->filterField(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(second->filterField()->text(), QStringLiteral("read"));
    }

    void bodyTexts()
    {
        SpaceSelectorContent* content = makeContent(PickerInteractionProfile::desktopOverlay);
        QTRY_COMPARE(content->model().selectableCount(), 8);
        content->filterField()->setText(QStringLiteral("zzz"));
        QCOMPARE(content->body(), SpaceSelectorContent::Body::noMatches);
        QCOMPARE(content->bodyMessage(), QStringLiteral("No matching directories or tags"));
        delete content;

        m_core.failList = true;
        // The list loaded earlier in this test is still in the notifier; failList takes effect
        // only when spaceList is called again, which the refresh brings about.
        m_container->read(spaceListNotifierProvider).refresh();
        content = makeContent(PickerInteractionProfile::desktopOverlay);
        QTRY_COMPARE(content->body(), SpaceSelectorContent::Body::failed);
        QCOMPARE(content->bodyMessage(), QStringLiteral("Failed to load spaces"));
    }

    // A failed catalogue leaves the error row, which takes no focus; its Retry loads again.
    void failedTagsOfferRetry()
    {
        m_failTags = true;
        SpaceSelectorContent* content = makeContent(PickerInteractionProfile::desktopOverlay);
        // Five directories plus the error row, which adds to rowCount but not to selectableCount.
        QTRY_COMPARE(content->model().rowCount(), 6);
        QCOMPARE(content->model().kindAt(5), SpaceSelectorListModel::RowKind::loadError);
        QCOMPARE(content->model().selectableCount(), 5);
        const int fetches = m_tagFetches;
        // The flag must be cleared before the click, because a fetch copies it as it starts.
        m_failTags = false;
        const QRect row = content->list()->visualRect(content->model().index(5));
        // The button's place is asked from the code that lays out the row, so the click does not
        // depend on a pixel position written down here.
        const QPoint retry = TagSelectorListSection::retryRect(content->list(), QRectF(row))
                                 .center()
                                 .toPoint();
        QTest::mouseClick(content->list()->viewport(), Qt::LeftButton, {}, retry);
        QTRY_COMPARE(content->model().selectableCount(), 8);
        // Exactly one more fetch: Retry loads the catalogue once and, unlike a click on a tag,
        // does not close the selector.
        QCOMPARE(m_tagFetches, fetches + 1);
        QVERIFY(m_closes.empty());
    }

    void panelPlacement()
    {
        // Left is (1000 - 580) / 2 = 210. Insets of 24 leave 752 of the height, the card takes
        // 480, and 0.325 of the remaining 272 is 88.4, rounded to 88, so the top is at 112.
        QCOMPARE(SpaceSelectorOverlay::panelRect(QRect(0, 0, 1000, 800)),
                 QRect(210, 24 + int(std::lround((752 - 480) * 0.325)), 580, 480));
        // A short window: the card keeps its 24-pixel inset.
        QCOMPARE(SpaceSelectorOverlay::panelRect(QRect(0, 0, 500, 300)).width(), 452);
        // 180 is 0.6 of 300, just as 480 is 0.6 of 800 above. The width is 500 less two insets of
        // 24.
        QCOMPARE(SpaceSelectorOverlay::panelRect(QRect(0, 0, 500, 300)).height(), 180);
    }

    // Wide windows get the overlay, narrow ones the sheet; Escape with the keyboard focus
    // outside the selector still closes the overlay.
    void overlayOrSheetByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // The row names double as file names for the saved pictures, so they must stay unique and
        // usable as such.
        QTest::newRow("selector-overlay-1000-light") << 1000 << false;
        QTest::newRow("selector-overlay-1000-dark") << 1000 << true;
        QTest::newRow("selector-sheet-390-light") << 390 << false;
        QTest::newRow("selector-sheet-390-dark") << 390 << true;
    }

    void overlayOrSheetByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        mirt::ui_kit::AppStyle::apply(compactTheme(dark));
        filter().setTagFilter(QStringLiteral("a/b/"));
        // The size has to be set before opening, since the width decides which form appears.
        m_window->resize(width, 800);
        m_window->setAutoFillBackground(true);
        // A focus target in the same window that does not belong to the selector.
        auto* outside = new QPushButton(QStringLiteral("Outside"), m_window.get());
        outside->show();
        settle();
        auto opening = OpenSpaceSelector::show(m_window.get(), *m_container);
        // A QPointer turns null when the content is destroyed, which the end of the test relies on
        // to see that closing really removed it.
        QPointer<SpaceSelectorContent> content;
        // The assignment sits inside the check so that the search is repeated until the content
        // has been created.
        QTRY_VERIFY((content = m_window->findChild<SpaceSelectorContent*>()) != nullptr);
        QTRY_COMPARE(content->model().selectableCount(), 8);
        // Gives the newly opened selector time to settle before the picture is taken and its
        // geometry is compared.
        QTest::qWait(300);
        const QImage shot = m_window->grab().toImage();
        if (const QByteArray dir = qgetenv("MIRT_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                              QString::fromLatin1(QTest::currentDataTag()) + ".png"));
        // The data uses only 1000 and 390, so this 600 merely tells the two apart and does not
        // test the exact switching width.
        if (width >= 600) {
            auto* panel = m_window->findChild<SpaceSelectorOverlayPanel*>();
            QVERIFY(panel != nullptr);
            QCOMPARE(panel->geometry(), SpaceSelectorOverlay::panelRect(m_window->rect()));
            QVERIFY(content->closeButton() != nullptr);
            outside->setFocus();
            QTest::keyClick(outside, Qt::Key_Escape);
        } else {
            auto* sheet = m_window->findChild<SpaceSelectorSheet*>();
            QVERIFY(sheet != nullptr);
            // Half of the window's 800 pixels.
            QCOMPARE(sheet->height(), 400);
            QCOMPARE(content->closeButton(), nullptr);
            // No touch screen here: the sheet takes the keys at once, its first row highlighted.
            QTRY_VERIFY(content->filterField()->hasFocus());
            QVERIFY(content->focusedIndex().has_value());
            QTest::keyClick(content->filterField(), Qt::Key_Escape);
        }
        // The handle returned by show() becomes ready only after the selector has closed, here by
        // Escape in both forms.
        QTRY_VERIFY(opening.isReady());
        QTRY_VERIFY(content.isNull());
        // The style belongs to the whole application and initTestCase sets it only once, so the
        // light theme is put back for whatever runs next.
        mirt::ui_kit::AppStyle::apply(compactTheme(false));
    }
};

// Widgets need a full QApplication, which this main provides.
QTEST_MAIN(SpaceSelectorWidgetTest)
#include "space_selector_widget_test.moc"

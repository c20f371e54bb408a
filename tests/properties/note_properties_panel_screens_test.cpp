// Screenshots of the properties panel beside an editor: form mode with the add-field picker
// open and source mode, light and dark, written to /tmp/properties-panel-{form,source}-*.png.
// The note is a new one edited in memory; no core call is made.

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib_api.h"
#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_notifier.h"
#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"
#include "properties/json_add_field_dialog.h"
#include "properties/json_property_dual_mode_editor.h"
#include "properties/json_property_edit_mode_repository.h"
#include "properties/json_property_edit_mode_toggle_button.h"
#include "properties/json_tree_controller.h"
#include "properties/note_editor_properties.h"
#include "properties/note_editor_properties_panel.h"
#include "properties/note_meta_section.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "theme_audit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace mirt::properties;
using nlohmann::ordered_json;

namespace {

// Builds the properties panel in a real window over an editor held in memory, saves pictures of it
// and checks its colours after theme switches. PanelWorld owns the editor, its services and the
// space list, and hands out panels that point into it, so a world must outlive the host widget its
// panels sit in. A test applies a theme, shows a host, waits for exposure, lets the event loop
// settle and only then reads pixels or palettes. The applied theme, the edit mode cache and the
// tab cache are static state shared by the tests, which is why they are reset around each run.
class QuietAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&, const QString&) override {}
};

// Overrides nothing, which compiles only while CoreLibApi has no pure virtual function; a call
// would land in the base class's own implementation.
class NoCore final : public mirt::core_bridge::CoreLibApi {};

class ScreenSpaceList final : public mirt::platform::Notifier<mirt::spaces::SpaceListValue> {
public:
    // Starts as loading, so a panel built before set() is called sees a list without data.
    ScreenSpaceList() : Notifier(mirt::spaces::SpaceListValue::loading()) {}
    void set(mirt::spaces::SpaceListValue value) { setState(std::move(value)); }
};

// Ten rounds with a 10 ms wait each, so about 100 ms at least: work that one round queues, such as
// a relayout after a restyle, gets a later round to run in. It waits a fixed time and checks no
// condition.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

} // namespace

// An editor with tags and meta fields, and the space list the panel offers.
struct PanelWorld {
    NoCore core;
    mirt::platform::FakeClock clock{1'000'000};
    QuietAnalytics analytics;
    mirt::platform::InMemoryPreferencesStore preferences;
    mirt::editor::LastEditorSessionManager sessions{preferences};
    mirt::editor::NoteEditorExplicitBlankSessionNotifier explicitBlank;
    mirt::notes::OpenedNoteIdNotifier openedNoteId;
    // The initialiser uses the members above, so they must stay declared before the editor;
    // reverse destruction then ends the editor first. Two of the lambdas capture this, so a world
    // must not be copied or moved from where it was built.
    mirt::editor::NoteEditorNotifier editor{mirt::editor::NoteEditorNotifier::Services{
        .api = [this]() -> mirt::core_bridge::CoreLibApi& { return core; },
        .clock = clock,
        .analytics = analytics,
        .lastSession = sessions,
        .explicitBlankSession = explicitBlank,
        .openedNoteId = [this] { return &openedNoteId; },
    }};
    ScreenSpaceList spaces;

    PanelWorld()
    {
        editor.updateContent(QStringLiteral("# Weekly review\n\nPlans for the week.\n"));
        editor.updateTags({QStringLiteral("work"), QStringLiteral("plans/2026")});
        // One value of each JSON kind: string, number, boolean, null, array and object, so a
        // single form picture covers them. The "tags" key here is plain front matter, separate
        // from the note tags set by updateTags().
        editor.updateMeta(ordered_json::parse(
            "{\"title\":\"Weekly review\",\"rating\":4.5,\"draft\":false,\"note\":null,"
            "\"tags\":[\"work\",\"plans\"],\"author\":{\"name\":\"Li Wei\"}}"));
        mirt::spaces::SpaceListWithCountOut list;
        list.spaces.push_back({mirt::core_bridge::SpaceItem{QStringLiteral("s-work"), QStringLiteral("Work")}, 2});
        spaces.set(mirt::spaces::SpaceListValue::data(list));
    }

    // The panel receives pointers to this world's members and belongs to `parent`. The tests
    // declare the host after the world, so the host and its panel are destroyed first.
    NoteEditorPropertiesPanel* makePanel(QWidget* parent)
    {
        return new NoteEditorPropertiesPanel(
            NoteEditorPropertiesServices{
                .editor = &editor,
                .spaceList = &spaces,
                .refreshSpaces = {},
                .openedNoteId = &openedNoteId,
                .preferences = &preferences,
                .buildOutline = [](std::function<void()>, QWidget* outlineParent) -> QWidget* {
                    // A plain label takes the outline's place, and the callback passed to the
                    // builder goes unused, so the outline tab has content without depending on the
                    // text editor.
                    return new QLabel(QStringLiteral("outline"), outlineParent);
                },
            },
            {}, parent);
    }

    // A panel alone in `host`, shown and settled, with the caches a panel reads reset. The
    // caller checks that the window was exposed.
    NoteEditorPropertiesPanel* showPanel(QWidget& host)
    {
        // Both caches outlive any one panel. Without the resets, a mode or tab left by an earlier
        // test would decide how this panel opens.
        JsonPropertyEditModeRepository::resetCache();
        NoteEditorPropertiesPanel::resetCachedLastTabIndex();
        auto* row = new QHBoxLayout(&host);
        auto* panel = makePanel(&host);
        row->addWidget(panel);
        host.resize(420, 760);
        // show() only starts the window's appearance; callers wait for exposure and call settle()
        // themselves before reading anything from it.
        host.show();
        return panel;
    }
};

// Colours come from the base theme of the brightness; the sizes come from interface text size 14,
// which is first converted to the user scale the compact theme expects.
mirt::ui_kit::AppTheme compactTheme(mirt::ui_kit::AppBrightness brightness)
{
    using namespace mirt::ui_kit;
    return DesktopCompactThemeApply::applyIfNeeded(
        AppTheme::base(brightness), DesktopCompactTypography::userScaleForTextSize(14));
}

// The dark theme with every role told apart from the light scheme's, for an exact audit.
mirt::ui_kit::AppTheme auditTheme(mirt::ui_kit::AppBrightness brightness)
{
    using namespace mirt::ui_kit;
    AppTheme theme = compactTheme(brightness);
    // Only the dark scheme is changed. If a dark role shared its colour with a light one, the
    // audit could not tell a leftover light colour from a correct dark one.
    if (brightness == AppBrightness::dark)
        theme.scheme = mirt::test::distinctScheme(theme.scheme, AppColorScheme::light());
    return theme;
}

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without the suffix.
class NotePropertiesPanelScreens : public QObject {
    Q_OBJECT

private slots:
    void panelBesideTheEditor()
    {
        using namespace mirt::ui_kit;
        PanelWorld world;
        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            AppStyle::apply(compactTheme(brightness));
            JsonPropertyEditModeRepository::resetCache();
            NoteEditorPropertiesPanel::resetCachedLastTabIndex();
            // Declared before the code controller and the scroll controller, so it is destroyed
            // after them. Its CodeEditor child holds pointers to both, which is why that child is
            // deleted by hand at the end of the pass.
            QWidget host;
            auto* row = new QHBoxLayout(&host);
            row->setContentsMargins(0, 0, 0, 0);
            auto code = mirt::engine::CodeLineEditingController::create();
            code->setText(world.editor.state().content);
            mirt::engine::CodeScrollController scroll;
            auto* text = new mirt::engine::CodeEditor(code.get(), &scroll, {}, nullptr, &host);
            row->addWidget(text, 1);
            auto* panel = world.makePanel(&host);
            // With stretch 1 on the text and none on the panel, the text gets what the fixed width
            // leaves: 900 - 340 = 560, less the layout's spacing.
            panel->setFixedWidth(340);
            row->addWidget(panel);
            host.resize(900, 760);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            settle();
            const QString suffix = brightness == AppBrightness::dark ? QStringLiteral("dark") : QStringLiteral("light");

            JsonPropertyDualModeEditor* dual = panel->properties()->metaSection()->editor();
            (void)JsonAddFieldDialog::show(&host, panel->properties()->metaSection()->controller(), 0,
                                           kJsonRootParentId);
            // show() does not block: the dialog stays open while the window is grabbed, until the
            // loop below closes it.
            settle();
            // On top of settle(), this leaves time for a transition to end before the pixels are
            // taken.
            QTest::qWait(250);
            // grab() paints the host and its child widgets only, so the picker appears in the
            // picture because it lives inside the host and not in a window of its own.
            QVERIFY(host.grab().save(QStringLiteral("/tmp/properties-panel-form-%1.png").arg(suffix)));
            // Closes the picker so that it does not cover the panel in the source mode picture.
            for (AppAlertDialog* dialog : AppAlertDialog::openDialogs(&host)) {
                dialog->done();
            }
            settle();
            QTest::mouseClick(dual->toggleButton()->button(), Qt::LeftButton);
            settle();
            QTest::qWait(250);
            // Checked before the grab, so a click that did not switch the mode fails the test
            // instead of saving the form under the source name.
            QVERIFY(dual->isSourceMode());
            QVERIFY(host.grab().save(QStringLiteral("/tmp/properties-panel-source-%1.png").arg(suffix)));
            // Back to form mode, because both passes share one preferences store: a source mode
            // remembered there could make the dark pass open in source mode and spoil its form
            // picture.
            QTest::mouseClick(dual->toggleButton()->button(), Qt::LeftButton);
            settle();
            // The editor goes before the controllers it reads.
            delete text;
        }
        AppStyle::apply(AppThemeNotifier::fallback());
    }

    // Built in one brightness and switched twice (dark, then back to a light system's look):
    // no field, hint or icon of the panel keeps a colour of the look before.
    void panelFollowsThemeSwitches_data()
    {
        QTest::addColumn<bool>("builtDark");
        QTest::newRow("built dark") << true;
        QTest::newRow("built light") << false;
    }

    void panelFollowsThemeSwitches()
    {
        using namespace mirt::ui_kit;
        QFETCH(bool, builtDark);
        PanelWorld world;
        const AppBrightness first = builtDark ? AppBrightness::dark : AppBrightness::light;
        const AppBrightness second = builtDark ? AppBrightness::light : AppBrightness::dark;
        AppStyle::apply(auditTheme(first));
        QWidget host;
        world.showPanel(host);
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settle();
        // For "built dark" the steps are light, dark, light. Beginning with `second` makes each
        // step a real change; beginning with `first` would compare a scheme with itself.
        for (const AppBrightness now : {second, first, second}) {
            // Must be read before apply() replaces the applied theme, since the audit needs the
            // scheme that was in force until now.
            const AppColorScheme before = AppStyle::appliedTheme()->scheme;
            AppStyle::apply(auditTheme(now));
            settle();
            // Looks for colours of the old scheme under the host. An empty list passes; otherwise
            // the entries go into the failure message, one to a line.
            const QStringList stale =
                mirt::test::staleSchemeColours(&host, auditTheme(now).scheme, before);
            QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char('\n'))));
        }
        AppStyle::apply(AppThemeNotifier::fallback());
    }

    // With the schemes as shipped (a role of one scheme is another role of the other), switched
    // to dark, to another interface text size, and back: the tag field's hint keeps the hint
    // colour of the look in force, and the surface behind the tabs stays that look's.
    void panelKeepsTheLookThroughSwitchesAndTextSizes()
    {
        using namespace mirt::ui_kit;
        PanelWorld world;
        AppStyle::apply(compactTheme(AppBrightness::light));
        QWidget host;
        auto* panel = world.showPanel(host);
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settle();
        // Looked up once and used through all the steps, so the switches have to restyle this
        // field in place and not replace it.
        auto* tagField = panel->findChild<QLineEdit*>(QStringLiteral("TagInputNewField"));
        QVERIFY(tagField != nullptr);
        // From light at 14, each step changes either the brightness or the text size, never both:
        // dark 14, dark 16, light 16, light 14. A failure message therefore points at one kind of
        // change.
        const struct {
            AppBrightness brightness;
            int textSize;
        } steps[] = {{AppBrightness::dark, 14},
                     {AppBrightness::dark, 16},
                     {AppBrightness::light, 16},
                     {AppBrightness::light, 14}};
        for (const auto& step : steps) {
            const AppTheme theme = DesktopCompactThemeApply::applyIfNeeded(
                AppTheme::base(step.brightness),
                DesktopCompactTypography::userScaleForTextSize(step.textSize));
            AppStyle::apply(theme);
            settle();
            const QString when = QStringLiteral("%1 at %2 px")
                                     .arg(theme.isDark() ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(step.textSize);
            // rgb() reports full opacity whatever the colour's alpha, so the comparison covers the
            // red, green and blue channels only.
            QVERIFY2(tagField->palette().color(QPalette::PlaceholderText).rgb() ==
                         theme.scheme.onSurfaceVariant.rgb(),
                     qPrintable(when));
            // Beside the chosen tab's label, where nothing but the panel's surface shows.
            const QRect bar = panel->tabBar()->geometry();
            // grab() takes panel coordinates while geometry() is relative to the bar's parent, so
            // this holds as long as that parent shares the panel's origin.
            const QImage shot = panel->grab(bar).toImage();
            const QColor surface = shot.pixelColor(2, 2);
            QVERIFY2(surface.rgb() == theme.scheme.surface.rgb(),
                     qPrintable(when + QStringLiteral(": ") + surface.name()));
        }
        AppStyle::apply(AppThemeNotifier::fallback());
    }
};

// Supplies main() with a QApplication. The .moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(NotePropertiesPanelScreens)
#include "note_properties_panel_screens_test.moc"

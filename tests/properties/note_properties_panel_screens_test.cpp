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

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace mirt::properties;
using nlohmann::ordered_json;

namespace {

class QuietAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&, const QString&) override {}
};

class NoCore final : public mirt::core_bridge::CoreLibApi {};

class ScreenSpaceList final : public mirt::platform::Notifier<mirt::spaces::SpaceListValue> {
public:
    ScreenSpaceList() : Notifier(mirt::spaces::SpaceListValue::loading()) {}
    void set(mirt::spaces::SpaceListValue value) { setState(std::move(value)); }
};

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

} // namespace

class NotePropertiesPanelScreens : public QObject {
    Q_OBJECT

private slots:
    void panelBesideTheEditor()
    {
        using namespace mirt::ui_kit;
        NoCore core;
        mirt::platform::FakeClock clock{1'000'000};
        QuietAnalytics analytics;
        mirt::platform::InMemoryPreferencesStore preferences;
        mirt::editor::LastEditorSessionManager sessions(preferences);
        mirt::editor::NoteEditorExplicitBlankSessionNotifier explicitBlank;
        mirt::notes::OpenedNoteIdNotifier openedNoteId;
        mirt::editor::NoteEditorNotifier editor(mirt::editor::NoteEditorNotifier::Services{
            .api = [&core]() -> mirt::core_bridge::CoreLibApi& { return core; },
            .clock = clock,
            .analytics = analytics,
            .lastSession = sessions,
            .explicitBlankSession = explicitBlank,
            .openedNoteId = [&openedNoteId] { return &openedNoteId; },
        });
        editor.updateContent(QStringLiteral("# Weekly review\n\nPlans for the week.\n"));
        editor.updateTags({QStringLiteral("work"), QStringLiteral("plans/2026")});
        editor.updateMeta(ordered_json::parse(
            "{\"title\":\"Weekly review\",\"rating\":4.5,\"draft\":false,\"note\":null,"
            "\"tags\":[\"work\",\"plans\"],\"author\":{\"name\":\"Li Wei\"}}"));
        ScreenSpaceList spaces;
        mirt::spaces::SpaceListWithCountOut list;
        list.spaces.push_back({mirt::core_bridge::SpaceItem{QStringLiteral("s-work"), QStringLiteral("Work")}, 2});
        spaces.set(mirt::spaces::SpaceListValue::data(list));

        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            AppStyle::apply(DesktopCompactThemeApply::applyIfNeeded(
                AppTheme::base(brightness), DesktopCompactTypography::userScaleForTextSize(14)));
            JsonPropertyEditModeRepository::resetCache();
            NoteEditorPropertiesPanel::resetCachedLastTabIndex();
            QWidget host;
            auto* row = new QHBoxLayout(&host);
            row->setContentsMargins(0, 0, 0, 0);
            auto code = mirt::engine::CodeLineEditingController::create();
            code->setText(editor.state().content);
            mirt::engine::CodeScrollController scroll;
            auto* text = new mirt::engine::CodeEditor(code.get(), &scroll, {}, nullptr, &host);
            row->addWidget(text, 1);
            auto* panel = new NoteEditorPropertiesPanel(
                NoteEditorPropertiesServices{
                    .editor = &editor,
                    .spaceList = &spaces,
                    .refreshSpaces = {},
                    .openedNoteId = &openedNoteId,
                    .preferences = &preferences,
                    .buildOutline = [](std::function<void()>, QWidget* parent) -> QWidget* {
                        return new QLabel(QStringLiteral("outline"), parent);
                    },
                },
                {}, &host);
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
            settle();
            QTest::qWait(250);
            QVERIFY(host.grab().save(QStringLiteral("/tmp/properties-panel-form-%1.png").arg(suffix)));
            for (AppAlertDialog* dialog : AppAlertDialog::openDialogs(&host)) {
                dialog->done();
            }
            settle();
            QTest::mouseClick(dual->toggleButton()->button(), Qt::LeftButton);
            settle();
            QTest::qWait(250);
            QVERIFY(dual->isSourceMode());
            QVERIFY(host.grab().save(QStringLiteral("/tmp/properties-panel-source-%1.png").arg(suffix)));
            QTest::mouseClick(dual->toggleButton()->button(), Qt::LeftButton);
            settle();
            // The editor goes before the controllers it reads.
            delete text;
        }
        AppStyle::apply(AppThemeNotifier::fallback());
    }
};

QTEST_MAIN(NotePropertiesPanelScreens)
#include "note_properties_panel_screens_test.moc"

// Renders the spaces screens at several widths in both brightnesses:
//     spaces_gallery [output folder]   (default /tmp/spaces_gallery)
#include "platform/provider_container.h"
#include "spaces/create_space_dialog.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_edit_dialog.h"
#include "spaces/space_item_widget.h"
#include "spaces/space_list_links.h"
#include "spaces/space_list_notifier.h"
#include "spaces/space_name_field.h"
#include "spaces/space_name_input.h"
#include "spaces/space_settings_page.h"
#include "spaces/space_sidebar.h"
#include "spaces/tag_tree_controller.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/provider_scope.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

using namespace mirt;

namespace {

// Spaces and tags of a plausible library.
class GalleryCore final : public core_bridge::CoreLibApi {
public:
    // Read when spaceList() is called, so a scene has to set it before its sidebar is built;
    // setting it later doesn't change an answer already given.
    bool failList = false;

    // Runs as a coroutine, so the exception thrown for failList is stored in the returned task and
    // comes out where the caller awaits it, not at the call itself.
    QCoro::Task<core_bridge::SpaceListOut> spaceList() override
    {
        if (failList)
            throw std::runtime_error("database is locked");
        // The ids are the keys that noteCount() uses, and main() filters by "A". main() also opens
        // the settings items at index 1 and 2, so keep at least three spaces here.
        std::vector<core_bridge::SpaceItem> items{{"A", "Work"},
                                                  {"B", "Home and family"},
                                                  {"C", "Reading list"},
                                                  {"D", "项目笔记"},
                                                  {"E", "A space with a rather long name"}};
        co_return core_bridge::SpaceListOut{core_bridge::CoreList<core_bridge::SpaceItem>(items)};
    }

    // Counts are keyed by space id, with values from 0 for "E" to 1203 for "C", so the pictures
    // cover an empty space as well as a four-digit number.
    QCoro::Task<core_bridge::NoteCount> noteCount() override
    {
        co_return core_bridge::NoteCount{
            core_bridge::CoreTextInt64Map(std::vector<std::pair<QString, int64_t>>{
                {"", 12}, {"A", 48}, {"B", 7}, {"C", 1203}, {"D", 5}, {"E", 0}})};
    }
};

// Answers one level of the tag tree per call: "t1" gives "t5" and "t6", and "t5" gives "t7". An id
// without an entry, such as "t7", gets an empty list, because QMap::value() returns a default
// value for a missing key. The other two arguments have no effect.
QCoro::Task<core_bridge::TagListWithNoteCountOut> galleryTags(std::optional<QString> parentId,
                                                              std::optional<QString>, bool)
{
    static const QMap<QString, QList<core_bridge::TagListItem>> levels{
        {"",
         {{"t1", "work", true, 31},
          {"t2", "ideas", false, 4},
          {"t3", "reading/", true, 12},
          {"t4", "a-very-long-tag-name-that-will-not-fit", false, 2}}},
        {"t1", {{"t5", "work/plans", true, 9}, {"t6", "work/meetings", false, 22}}},
        {"t5", {{"t7", "work/plans/2027", false, 3}}},
    };
    const QList<core_bridge::TagListItem> items = levels.value(parentId.value_or(QString()));
    co_return core_bridge::TagListWithNoteCountOut{core_bridge::CoreList<core_bridge::TagListItem>(
        std::vector<core_bridge::TagListItem>(items.begin(), items.end()))};
}

// Runs a nested event loop for the whole time given, so that posted events, layouts, paints and
// resumed coroutines get their turn. It waits for a time and not for a condition: a step that
// takes longer than ms isn't in the picture that follows.
void settle(int ms = 400)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The world of one picture, with a core and a container of its own. Members are destroyed in
// reverse order, so the window and its child widgets go first, then the container, and last the
// core that the container's factory refers to. Keep that order when adding members.
struct Scene {
    GalleryCore core;
    platform::ProviderContainer container;
    QWidget window;

    Scene(const ui_kit::AppTheme& theme, QSize size)
    {
        // Installed before any widget exists, so that the first read of the provider already
        // builds a notifier on the fake core. The factory captures this, which ties the container
        // to the address of this Scene.
        container.overrideWith(spaces::spaceListNotifierProvider,
                               [this](platform::ProviderContainer& c) {
                                   return std::make_unique<spaces::SpaceListNotifier>(
                                       c.read(spaces::spaceListLinksProvider),
                                       [this]() -> core_bridge::CoreLibApi& { return core; });
                               });
        // The fake core is always ready.
        static platform::NotifierBase ready;
        // The static notifier outlives every Scene, so the pointer handed over here stays valid
        // until the container is gone. Its state is never changed; the lambda gives the same
        // answer each time.
        container.read(spaces::spaceListLinksProvider).connectCoreReadiness(&ready, [] {
            return spaces::SpaceListLinks::CoreReadiness{true, {}};
        });
        container.read(ui_kit::appThemeProvider).setTheme(theme);
        ui_kit::ProviderScope::attach(&window, &container);
        window.resize(size);
        window.setAutoFillBackground(true);
    }
};

} // namespace

// Goes through light and then dark. Each pass draws three sidebars, the failed list, four settings
// pictures at each of two widths, and the two create-space pictures: 14 files, or 28 in all when
// every widget is found. Each Scene lives in its own block, so its window is gone before the next
// one opens.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/spaces_gallery");
    QDir().mkpath(folder);
    QTextStream out(stdout);
    // Switched off before the first dialog opens, so that a grab can't catch one halfway through
    // its transition.
    ui_kit::ModalNavigator::setAnimationsEnabled(false);
    // The tag query is a replaceable function shared by the whole program, not a part of
    // GalleryCore, so it has to be swapped before the first sidebar asks for tags.
    spaces::tagListWithNoteCountFn() = galleryTags;
    // Grabs the widget together with its child widgets; a separate top-level window would not be
    // in the picture. The name "sidebar-280" in the light pass becomes sidebar-280-light.png in
    // the folder.
    auto save = [&](QWidget& widget, const QString& name, bool dark) {
        const QString file =
            QStringLiteral("%1/%2-%3.png")
                .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        widget.grab().save(file);
        out << file << Qt::endl;
    };
    for (const ui_kit::AppBrightness brightness :
         {ui_kit::AppBrightness::light, ui_kit::AppBrightness::dark}) {
        const bool dark = brightness == ui_kit::AppBrightness::dark;
        const ui_kit::AppTheme theme = ui_kit::DesktopCompactThemeApply::applyIfNeeded(
            ui_kit::AppTheme::base(brightness),
            ui_kit::DesktopCompactTypography::userScaleForTextSize(14));
        ui_kit::AppStyle::apply(theme);

        for (const int width : {280, 180, 50}) {
            Scene scene(theme, QSize(width, 720));
            auto& filter = scene.container.read(spaces::filterStateProvider);
            // Both filters are set before the sidebar is built, so it starts out with them. The
            // chosen tag "work/plans" is a child of "t1" and has no row until that level is opened
            // below.
            filter.setFilter(QStringLiteral("A"));
            filter.setTagFilter(QStringLiteral("work/plans"));
            auto* sidebar = new spaces::SpaceSidebar(
                scene.container, [] {}, &scene.window);
            // The window has no layout, so nothing else would give the sidebar the window's size.
            sidebar->setGeometry(scene.window.rect());
            scene.window.show();
            settle(200);
            auto& tags = scene.container.read(spaces::tagTreeControllerProvider);
            // "t1" has to be opened and its children loaded before "t5", which is one of those
            // children, can be opened in turn.
            auto expand = tags.toggleExpansion(QStringLiteral("t1"));
            settle(200);
            auto expandMore = tags.toggleExpansion(QStringLiteral("t5"));
            settle();
            save(scene.window, QStringLiteral("sidebar-%1").arg(width), dark);
        }

        {
            Scene scene(theme, QSize(280, 640));
            scene.core.failList = true;
            auto* sidebar = new spaces::SpaceSidebar(
                scene.container, [] {}, &scene.window);
            sidebar->setGeometry(scene.window.rect());
            scene.window.show();
            settle();
            save(scene.window, QStringLiteral("sidebar-error"), dark);
        }

        for (const int width : {1000, 390}) {
            Scene scene(theme, QSize(width, 700));
            scene.window.show();
            // Declared after scene, so the task is destroyed before the window and container that
            // the dialog was given.
            auto task = spaces::SpaceEditDialog::show(scene.container, &scene.window);
            settle();
            auto* page = scene.window.findChild<spaces::SpaceSettingsPage*>();
            // The test only rules out an empty list. The indexes 1 and 2 used from here on rely on
            // the five spaces of the fake core.
            if (page != nullptr && !page->items().isEmpty()) {
                page->items()[1]->editButton()->click();
                settle(100);
            }
            save(scene.window, QStringLiteral("settings-rename-%1").arg(width), dark);
            if (page != nullptr && page->nameInput() != nullptr) {
                page->nameInput()->field()->lineEdit()->setText(QStringLiteral("a/b"));
                page->nameInput()->save();
                // The bar is put up by hand with a fixed text and isn't the result of save()
                // above. The cast gives null when the scope found is not a widget.
                ui_kit::AppSnackBar::show(
                    dynamic_cast<QWidget*>(ui_kit::AdaptiveModalScope::maybeOf(page)),
                    QStringLiteral("Failed to update space: CoreCallException(space not found)"),
                    ui_kit::AppSnackBar::Tint::error);
            }
            settle(200);
            save(scene.window, QStringLiteral("settings-error-%1").arg(width), dark);
            if (page != nullptr && page->nameInput() != nullptr) {
                // Renaming is cancelled first, so the picture of the selected row has no open name
                // field.
                page->nameInput()->cancelButton()->click();
                settle(100);
                emit page->items()[2]->tapped(2);
                settle(100);
                save(scene.window, QStringLiteral("settings-selected-%1").arg(width), dark);
                page->items()[2]->confirmDelete();
                settle(200);
                save(scene.window, QStringLiteral("settings-delete-%1").arg(width), dark);
            }
        }

        {
            Scene scene(theme, QSize(800, 520));
            scene.window.show();
            auto task = spaces::CreateSpaceDialog::show(&scene.window);
            settle(100);
            // The list is taken once and its first dialog is used again for done() below, so that
            // dialog has to outlive the click on "save".
            const auto open = ui_kit::AppAlertDialog::openDialogs(&scene.window);
            if (!open.isEmpty()) {
                auto* field = open.front()->findChild<spaces::SpaceNameField*>();
                field->lineEdit()->setText(QStringLiteral("-drafts"));
                open.front()->actionButton(QStringLiteral("save"))->click();
            }
            settle(200);
            save(scene.window, QStringLiteral("create-space"), dark);
            ui_kit::AppSnackBar::show(&scene.window, QStringLiteral("A snack bar message"));
            if (!open.isEmpty())
                open.front()->done();
            settle(200);
            save(scene.window, QStringLiteral("snack-bar"), dark);
        }
    }
    return 0;
}

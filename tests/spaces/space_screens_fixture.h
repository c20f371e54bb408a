/*
 * Lets widget tests run the real space list notifier and tag tree wiring on in-memory data. The
 * fixture puts its fakes behind the providers of one container, and attach() hands that container
 * and a theme to a root widget. What a screen does then ends up in the fakes, where a test reads
 * the recorded calls or sets a flag to make the next one fail. The fakes are members of the
 * fixture and the container only refers to them, so the container has to go first.
 */
#pragma once
// A state container with a fake core behind the space list and the tag tree, for the widget
// tests of the spaces screens.

#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_list_links.h"
#include "spaces/space_list_notifier.h"
#include "spaces/tag_tree_controller.h"
#include "test_gate.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/provider_scope.h"
#include "vesko/wire/errors.h"

#include <QCoreApplication>
#include <QMap>
#include <memory>

namespace mirt::testing {

class ScreensSource final : public platform::NotifierBase {
public:
    void announce() { emit changed(); }
};

// Keeps ids and names apart: the ids carry the order, the names map carries the labels. A refused
// call throws before it changes either of them.
class ScreensCore final : public core_bridge::CoreLibApi {
public:
    QStringList spaceIds{"A", "B", "C"};
    QMap<QString, QString> names{{"A", "Work"}, {"B", "Home"}, {"C", "Reading"}};
    std::vector<std::pair<QString, int64_t>> counts{{"", 4}, {"A", 1}, {"B", 2}, {"C", 3}};
    QStringList lastOrderArguments;
    QStringList deleted;
    QStringList created;
    bool failReorder = false;
    bool failCreate = false;
    bool failUpdate = false;
    // Borrowed from the test and used up by the next spaceList() call.
    Gate* holdList = nullptr;

    QCoro::Task<core_bridge::SpaceListOut> spaceList() override
    {
        // Ids and names are copied before the wait, so a held load answers with the state at the
        // time of the call.
        const QStringList ids = spaceIds;
        const QMap<QString, QString> known = names;
        if (Gate* gate = std::exchange(holdList, nullptr)) {
            co_await gate->wait();
        }
        std::vector<core_bridge::SpaceItem> items;
        for (const QString& id : ids) {
            // A space without a name shows its id.
            items.push_back({id, known.value(id, id)});
        }
        co_return core_bridge::SpaceListOut{core_bridge::CoreList<core_bridge::SpaceItem>(items)};
    }

    QCoro::Task<core_bridge::NoteCount> noteCount() override
    {
        co_return core_bridge::NoteCount{core_bridge::CoreTextInt64Map(counts)};
    }

    QCoro::Task<core_bridge::SpaceCreateOut> spaceCreate(QString name) override
    {
        if (failCreate) {
            throw vesko::wire::CoreCallException(QStringLiteral("name taken"));
        }
        // Reached only on success, so a refused name never appears in `created`. The name serves
        // as the id as well.
        created << name;
        spaceIds << name;
        names.insert(name, name);
        co_return core_bridge::SpaceCreateOut{name};
    }

    QCoro::Task<void> spaceUpdate(QString id, QString name) override
    {
        if (failUpdate) {
            throw vesko::wire::CoreCallException(QStringLiteral("rename refused"));
        }
        names.insert(id, name);
        co_return;
    }

    QCoro::Task<void> spaceDelete(QString id) override
    {
        deleted << id;
        spaceIds.removeAll(id);
        co_return;
    }

    QCoro::Task<void> spaceUpdateOrder(QString movedId, std::optional<QString> prevId,
                                       std::optional<QString> nextId) override
    {
        // Recorded before the failure check, so a refused move can be checked too.
        lastOrderArguments = {movedId, prevId.value_or(QStringLiteral("<none>")),
                              nextId.value_or(QStringLiteral("<none>"))};
        if (failReorder) {
            throw vesko::wire::CoreCallException(QStringLiteral("order refused"));
        }
        // Removed first, so that the index of prevId is counted without the moved space. Moving A
        // after B leaves B, C and puts A at 1: B, A, C.
        spaceIds.removeAll(movedId);
        spaceIds.insert(prevId ? spaceIds.indexOf(*prevId) + 1 : 0, movedId);
        co_return;
    }
};

struct TagRequest {
    std::optional<QString> parentId;
    std::optional<QString> spaceId;
    bool isDeleted = false;
};

// Tags by parent ("" for the top level), the same for every space.
struct ScreensTags {
    QMap<QString, QList<core_bridge::TagListItem>> levels;
    std::vector<TagRequest> requests;

    QCoro::Task<core_bridge::TagListWithNoteCountOut>
    fetch(std::optional<QString> parentId, std::optional<QString> spaceId, bool isDeleted)
    {
        // Every request is kept, including the space id and the deleted flag, which do not affect
        // the answer.
        requests.push_back({parentId, spaceId, isDeleted});
        // A parent without a level gives an empty list, not an error.
        const QList<core_bridge::TagListItem> items = levels.value(parentId.value_or(QString()));
        co_return core_bridge::TagListWithNoteCountOut{
            core_bridge::CoreList<core_bridge::TagListItem>(
                std::vector<core_bridge::TagListItem>(items.begin(), items.end()))};
    }
};

inline void settleEvents()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
    }
}

// One container per test: the space list on the fake core, the tag tree on the fake tags.
class ScreensFixture {
public:
    ScreensCore core;
    ScreensTags tags;
    ScreensSource bootstrap;
    ScreensSource noteList;
    spaces::SpaceListLinks::CoreReadiness readiness{true, {}};
    std::unique_ptr<platform::ProviderContainer> container;

    ScreensFixture()
    {
        // "work" has a level of its own under its id t1; "home/" has none, so opening t2 gives
        // nothing.
        tags.levels.insert(QString(), {{"t1", "work", true, 3}, {"t2", "home/", false, 1}});
        tags.levels.insert(QStringLiteral("t1"), {{"t3", "work/plans", false, 2}});
        spaces::tagListWithNoteCountFn() = [this](std::optional<QString> parentId,
                                                  std::optional<QString> spaceId, bool isDeleted) {
            return tags.fetch(std::move(parentId), std::move(spaceId), isDeleted);
        };
        // The links are connected and the notifier overridden before anything reads the space
        // list, so its first load already goes to the fake core.
        container = std::make_unique<platform::ProviderContainer>();
        auto& links = container->read(spaces::spaceListLinksProvider);
        links.connectCoreReadiness(&bootstrap, [this] { return readiness; });
        links.connectNoteList(&noteList, [] { return false; });
        container->overrideWith(spaces::spaceListNotifierProvider,
                                [this](platform::ProviderContainer& c) {
                                    return std::make_unique<spaces::SpaceListNotifier>(
                                        c.read(spaces::spaceListLinksProvider),
                                        [this]() -> core_bridge::CoreLibApi& { return core; });
                                });
    }

    ~ScreensFixture()
    {
        // The notifiers go while the core and the sources still exist. The events are then run so
        // that deferred work ends before the members are destroyed.
        container.reset();
        settleEvents();
    }

    // Owned by the container, so the reference must not be used after the fixture is gone.
    spaces::FilterStateNotifier& filter() { return container->read(spaces::filterStateProvider); }

    // Puts the container on `root` and, with `dark`, the dark theme on the application.
    void attach(QWidget* root, bool dark = false)
    {
        ui_kit::ProviderScope::attach(root, container.get());
        ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::fallback();
        if (dark) {
            ui_kit::AppTheme base = ui_kit::AppTheme::base(ui_kit::AppBrightness::dark);
            // Only brightness and colour scheme come from the dark base; all other settings stay
            // those of the fallback theme.
            theme.brightness = base.brightness;
            theme.scheme = base.scheme;
        }
        // Set in both places: the provider serves code that reads the theme from the container,
        // AppStyle the application as a whole.
        container->read(ui_kit::appThemeProvider).setTheme(theme);
        ui_kit::AppStyle::apply(theme);
    }
};

} // namespace mirt::testing

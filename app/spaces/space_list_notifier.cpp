/*
 * Publishes the space list with its note counts as loading, data or error, and runs the core calls
 * that change it. Readiness changes and settled note lists lead to loadDirectories; creating,
 * renaming and deleting call the core and then reload, while updateOrder shows the new order
 * before the core has answered. m_generation ties the coroutines together: starting a load or
 * replacing the list raises it, and a load whose number is no longer current drops its result. The
 * notifier may be destroyed during a co_await, hence the QPointer checks after it.
 */
#include "spaces/space_list_notifier.h"

#include "core_bridge/core_lib.h"
#include "platform/deferred.h"
#include "platform/logging.h"

#include <QPointer>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcSpaceList, "mirt.spaces.list")

namespace mirt::spaces {

using core_bridge::CoreLibApi;

SpaceListNotifier::SpaceListNotifier(SpaceListLinks& links, ApiSource api)
    : m_links(links), m_api(std::move(api))
{
    m_lastReady = m_links.coreReadiness().isReady;
    connect(&m_links, &SpaceListLinks::coreReadinessChanged, this,
            &SpaceListNotifier::onCoreReadinessChanged);
    // The counts may have changed with the notes, so they are read again, leaving the present list
    // in view meanwhile.
    connect(&m_links, &SpaceListLinks::noteListSettled, this, [this] {
        if (m_links.coreReadiness().isReady) {
            (void)loadDirectories(false);
        }
    });
    (void)loadDirectories(false);
}

CoreLibApi& SpaceListNotifier::api() const
{
    return m_api ? m_api() : core_bridge::coreApi();
}

void SpaceListNotifier::publish(SpaceListValue value)
{
    m_hasState = true;
    setState(std::move(value));
}

void SpaceListNotifier::onCoreReadinessChanged()
{
    const SpaceListLinks::CoreReadiness readiness = m_links.coreReadiness();
    // The signal also comes when readiness stays the same; while the core is ready, each of those
    // would otherwise force another load.
    if (readiness.isReady == m_lastReady) {
        return;
    }
    m_lastReady = readiness.isReady;
    if (readiness.isReady) {
        (void)loadDirectories(true);
    } else if (!readiness.errorText.isEmpty()) {
        applyBootstrapUnavailable(readiness);
    }
}

void SpaceListNotifier::applyBootstrapUnavailable(const SpaceListLinks::CoreReadiness& readiness)
{
    // A load still on its way must not replace the empty list.
    ++m_generation;
    // Published as data, so listeners see an empty list and not an error; the error text goes only
    // to the log.
    publish(SpaceListValue::data(SpaceListWithCountOut{}));
    if (!readiness.errorText.isEmpty()) {
        qCWarning(lcSpaceList).noquote()
            << QStringLiteral("Core not initialised, space list skips loading:")
            << readiness.errorText;
    }
}

QCoro::Task<void> SpaceListNotifier::loadDirectories(bool forceLoading)
{
    const SpaceListLinks::CoreReadiness readiness = m_links.coreReadiness();
    if (!readiness.isReady) {
        applyBootstrapUnavailable(readiness);
        co_return;
    }
    // An unforced reload keeps the old state on screen. The first load has nothing to keep and
    // shows loading.
    if (forceLoading || !m_hasState) {
        publish(SpaceListValue::loading());
    }
    // If load 5 is still running when load 6 starts, the answer to 5 finds m_generation at 6 and
    // is dropped, whichever arrives first. A late failure is dropped in the same way.
    const quint64 generation = ++m_generation;
    QPointer self(this);
    try {
        auto load = spaceListWithNoteCount(api());
        SpaceListWithCountOut list = co_await std::move(load);
        if (!self || generation != m_generation) {
            co_return;
        }
        publish(SpaceListValue::data(std::move(list)));
    } catch (...) {
        if (!self || generation != m_generation) {
            co_return;
        }
        m_lastError = std::current_exception();
        m_lastErrorStack = platform::Logging::captureStackTrace();
        const QString text = platform::Logging::describe(m_lastError);
        qCCritical(lcSpaceList).noquote()
            << QStringLiteral("Loading the space list failed:") << text;
        publish(SpaceListValue::error(text));
    }
}

QCoro::Task<void> SpaceListNotifier::refresh()
{
    co_await loadDirectories(true);
}

// An exception from the core passes to the caller and skips the reload. A failed reload does not:
// loadDirectories turns it into an error state. updateSpace and deleteSpace work the same way.
QCoro::Task<void> SpaceListNotifier::createSpace(QString name)
{
    QPointer self(this);
    auto call = api().spaceCreate(std::move(name));
    co_await std::move(call);
    if (self) {
        co_await refresh();
    }
}

QCoro::Task<void> SpaceListNotifier::updateSpace(QString spaceId, QString name)
{
    QPointer self(this);
    auto call = api().spaceUpdate(std::move(spaceId), std::move(name));
    co_await std::move(call);
    if (self) {
        co_await refresh();
    }
}

QCoro::Task<void> SpaceListNotifier::deleteSpace(QString spaceId)
{
    QPointer self(this);
    auto call = api().spaceDelete(std::move(spaceId));
    co_await std::move(call);
    if (self) {
        co_await refresh();
    }
}

QCoro::Task<void> SpaceListNotifier::updateOrder(QString movedId, std::optional<QString> nextId,
                                                 std::optional<QString> prevId)
{
    const SpaceListValue previous = state();
    const SpaceListWithCountOut* current =
        previous.kind() == SpaceListValue::Kind::Data ? previous.valueOrNull() : nullptr;
    const auto idIs = [](const QString& id) {
        return [&id](const SpaceItemWithCount& item) { return item.space.id == id; };
    };
    if (current == nullptr ||
        std::none_of(current->spaces.begin(), current->spaces.end(), idIs(movedId))) {
        co_await refresh();
        co_return;
    }

    SpaceListWithCountOut reordered = *current;
    auto& spaces = reordered.spaces;
    const auto moved = std::find_if(spaces.begin(), spaces.end(), idIs(movedId));
    // Copied first, because erase destroys the element and invalidates the iterator.
    const SpaceItemWithCount entry = *moved;
    spaces.erase(moved);
    const auto indexOf = [&](const QString& id) -> std::ptrdiff_t {
        const auto it = std::find_if(spaces.begin(), spaces.end(), idIs(id));
        return it == spaces.end() ? -1 : it - spaces.begin();
    };
    // Positions are looked up after the entry was taken out. Moving A behind C in A, B, C, D
    // leaves B, C, D with C at 1, so A goes in at 2: B, C, A, D. prevId wins when both neighbours
    // are given; an unknown neighbour, or none, puts the entry first.
    std::ptrdiff_t at = 0;
    if (prevId) {
        const std::ptrdiff_t index = indexOf(*prevId);
        at = index < 0 ? 0 : index + 1;
    } else if (nextId) {
        at = std::max<std::ptrdiff_t>(indexOf(*nextId), 0);
    }
    spaces.insert(spaces.begin() + at, entry);
    // Loads already on their way answer the old order; the reload below answers the new one.
    ++m_generation;
    publish(SpaceListValue::data(std::move(reordered)));

    QPointer self(this);
    try {
        auto call = api().spaceUpdateOrder(movedId, prevId, nextId);
        co_await std::move(call);
    } catch (...) {
        if (self) {
            // Loads started during the call are made stale before the earlier state returns; the
            // caller still gets the exception.
            ++m_generation;
            publish(previous);
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    platform::defer(this, [this] {
        // Taken when the deferred call runs, so this reload also outdates loads started since the
        // move. It shows no loading state.
        const quint64 generation = ++m_generation;
        // The lambda object is gone at the end of this statement while its coroutine may still be
        // suspended. It therefore captures nothing and takes the pointer and the number as
        // parameters, which the coroutine keeps in its own frame.
        [](QPointer<SpaceListNotifier> self, quint64 generation) -> QCoro::Task<void> {
            try {
                auto load = spaceListWithNoteCount(self->api());
                SpaceListWithCountOut list = co_await std::move(load);
                if (self && generation == self->m_generation) {
                    self->publish(SpaceListValue::data(std::move(list)));
                }
            } catch (...) {
                // The optimistic order stays on screen.
            }
        }(QPointer(this), generation);
    });
}

} // namespace mirt::spaces

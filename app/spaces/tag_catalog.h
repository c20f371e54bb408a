#pragma once

#include "core_bridge/space_tag_records.h"
#include "spaces/tag_flat_loader.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mirt::spaces {

// One catalogue per space id (none: all notes) and deleted-notes flag.
struct TagCatalogKey {
    std::optional<QString> spaceId;
    bool isDeleted = false;

    bool operator==(const TagCatalogKey&) const = default;
};

[[nodiscard]] size_t qHash(const TagCatalogKey& key, size_t seed = 0) noexcept;

// The flat tag list of one key with its load state. Views subscribe to changed(), which
// follows every change of the loader's state, and read items() afresh each time.
class TagCatalogEntry final : public QObject {
    Q_OBJECT
public:
    explicit TagCatalogEntry(TagCatalogKey key, QObject* parent = nullptr);

    [[nodiscard]] const TagCatalogKey& key() const noexcept { return m_key; }
    // A copy of the items; while a stale-keeping reload runs, the previous complete list.
    [[nodiscard]] std::vector<core_bridge::TagFlatListItem> items() const;
    [[nodiscard]] bool hasLoadError() const;
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] bool isLoaded() const noexcept { return m_loaded; }

    // Finished at once when loaded without error; otherwise the load in flight, starting one
    // (which empties the list) when none is. Views calling it during a load share that load.
    QFuture<void> ensureLoaded();
    // Starts a new load, which becomes the one in flight. Asked for while a load runs, it is
    // queued and starts when that one ends, so changes saved meanwhile are never missed; reloads
    // queued behind the same load are one reload.
    QFuture<void> reload(bool keepStaleUntilDone = true);
    // A reload that empties the list at once.
    QFuture<void> retry();

signals:
    void changed();

private:
    struct QueuedLoad {
        bool keepStale = true;
        std::shared_ptr<QPromise<void>> promise;
    };

    QFuture<void> startLoad(bool keepStale);
    QCoro::Task<void> runLoads(bool keepStale, std::shared_ptr<QPromise<void>> promise);

    TagCatalogKey m_key;
    // Shared with the load in flight, which keeps it alive to its end.
    std::shared_ptr<TagFlatLoader> m_loader = std::make_shared<TagFlatLoader>();
    bool m_loaded = false;
    bool m_running = false;
    std::optional<QFuture<void>> m_inFlight;
    std::optional<QueuedLoad> m_queued;
};

// The process-wide cache of flat tag lists: entries are created on first use and never
// removed, so the suggestions and the selector open instantly after the first load.
class TagCatalog final {
public:
    // The entry of that key, created unloaded when new; obtaining never starts a load.
    [[nodiscard]] static TagCatalogEntry& obtain(const std::optional<QString>& spaceId,
                                                 bool isDeleted);
    // Reloads, keeping the old items visible, every entry of that space id (every entry when
    // none); does not wait. The note editor calls it after a save that changed tags.
    static void invalidate(const std::optional<QString>& spaceId);

    // The entries in creation order.
    [[nodiscard]] static std::vector<TagCatalogEntry*> entries();
    // Tests only: forgets every entry.
    static void resetForTesting();
};

} // namespace mirt::spaces

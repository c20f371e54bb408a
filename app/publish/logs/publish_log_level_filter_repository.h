#pragma once

#include "publish/logs/publish_log_level.h"

#include <optional>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::publish {

// The log viewer's stored choices: the enabled levels ("publish_log_level_filter", their tokens
// in display order) and soft wrap ("publish_log_word_wrap"). The last values loaded or saved are
// kept for the whole process, so that a viewer opens with them before the store is read.
// Store failures are logged and give the defaults: all levels, no wrap.
class PublishLogLevelFilterRepository final {
public:
    static constexpr auto kLevelFilterKey = "publish_log_level_filter";
    static constexpr auto kWordWrapKey = "publish_log_word_wrap";

    // `store` may be null: nothing is read or written, only the process-wide copy is kept.
    explicit PublishLogLevelFilterRepository(platform::PreferencesStore* store);

    [[nodiscard]] PublishLogLevelSet loadEnabledLevels();
    void saveEnabledLevels(const PublishLogLevelSet& levels);
    static void cacheEnabledLevels(const PublishLogLevelSet& levels);
    [[nodiscard]] static PublishLogLevelSet readCachedEnabledLevels();

    [[nodiscard]] bool loadWordWrap();
    void saveWordWrap(bool value);
    [[nodiscard]] static bool readCachedWordWrap();

    // Forgets the process-wide copy (tests start from the defaults).
    static void resetCache();

private:
    platform::PreferencesStore* m_store;
};

} // namespace mirt::publish

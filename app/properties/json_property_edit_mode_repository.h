#pragma once

#include <QString>
#include <optional>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::properties {

// Whether property editors open as YAML text, remembered for every editor of the process and
// across restarts. The in-memory copy lets an editor made right after a switch start in the
// new mode without reading the store.
class JsonPropertyEditModeRepository final {
public:
    static inline const QString kPreferenceKey = QStringLiteral("json_property_edit_mode_is_source");

    // Without a store only the process-wide copy is kept.
    explicit JsonPropertyEditModeRepository(platform::PreferencesStore* store) : m_store(store) {}

    // The stored choice (absent: false) and the copy set to it; a failing store reads false.
    bool loadIsSourceMode();
    // The copy first, then the store; a write failure is logged and keeps the copy.
    void saveIsSourceMode(bool isSource);

    [[nodiscard]] static std::optional<bool> cachedIsSourceMode();
    // Forgets the copy, as at process start.
    static void resetCache();

private:
    platform::PreferencesStore* m_store;
};

} // namespace mirt::properties

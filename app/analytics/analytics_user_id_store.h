#pragma once

#include <QString>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::analytics {

// The anonymous id that groups one installation's events: a random version 4 UUID kept in the
// preference "analytics_user_id"; it names no person and no machine.
class AnalyticsUserIdStore final {
public:
    static constexpr const char* kPreferenceKey = "analytics_user_id";

    // The stored id (trimmed), or a new one that is stored first. Preference failures
    // propagate.
    [[nodiscard]] static QString loadOrCreate(platform::PreferencesStore& preferences);
    // 36 characters, 8-4-4-4-12 lower-case hexadecimal digits, from the secure generator.
    [[nodiscard]] static QString newId();
};

} // namespace mirt::analytics

/*
 * Keeps the mode in a process-wide optional and, if a store was given, in the preferences too.
 * Both loading and saving update the shared copy, so editors created later start from the latest
 * value.
 */
#include "properties/json_property_edit_mode_repository.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"

MIRT_LOGGING_CATEGORY(lcEditModeRepository, "mirt.properties.edit_mode")

namespace mirt::properties {

namespace {
std::optional<bool>& editModeCache()
{
    // Shared by all repository instances, and empty until the first load or save, which callers
    // can tell apart from a stored false.
    static std::optional<bool> cache;
    return cache;
}
} // namespace

std::optional<bool> JsonPropertyEditModeRepository::cachedIsSourceMode()
{
    return editModeCache();
}

void JsonPropertyEditModeRepository::resetCache()
{
    editModeCache().reset();
}

bool JsonPropertyEditModeRepository::loadIsSourceMode()
{
    bool value = false;
    try {
        if (m_store != nullptr) {
            value = m_store->getBool(kPreferenceKey).value_or(false);
        } else {
            value = editModeCache().value_or(false);
        }
    } catch (const std::exception& error) {
        qCWarning(lcEditModeRepository) << "property edit mode read failed:" << error.what();
        // The fallback also goes into the shared copy below, replacing whatever mode it held.
        value = false;
    }
    editModeCache() = value;
    return value;
}

void JsonPropertyEditModeRepository::saveIsSourceMode(bool isSource)
{
    editModeCache() = isSource;
    if (m_store == nullptr) {
        return;
    }
    try {
        m_store->setBool(kPreferenceKey, isSource);
    } catch (const std::exception& error) {
        qCWarning(lcEditModeRepository) << "property edit mode write failed:" << error.what();
    }
}

} // namespace mirt::properties

/*
 * Keeps the viewer's level filter and wrap choice in two places: the preferences store, when one
 * was given, and function-local statics shared by all instances in the process. A load reads the
 * store, falls back to defaults and refreshes the statics; a save updates the statics first and
 * then writes through. Exceptions thrown by the store are logged and swallowed here, so callers
 * get a usable value either way.
 */
#include "publish/logs/publish_log_level_filter_repository.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"

MIRT_LOGGING_CATEGORY(lcPublishLogPrefs, "mirt.publish.log_preferences")

namespace mirt::publish {

namespace {

// An unset optional means that nothing has been loaded, saved or cached yet; the readers supply
// the default themselves, so the slot never has to be filled up front.
std::optional<PublishLogLevelSet>& cachedLevels()
{
    static std::optional<PublishLogLevelSet> levels;
    return levels;
}

std::optional<bool>& cachedWrap()
{
    static std::optional<bool> wrap;
    return wrap;
}

} // namespace

PublishLogLevelFilterRepository::PublishLogLevelFilterRepository(platform::PreferencesStore* store)
    : m_store(store)
{}

PublishLogLevelSet PublishLogLevelFilterRepository::loadEnabledLevels()
{
    // Without a store the process-wide copy is the only memory, so a filter saved earlier in this
    // process still comes back.
    if (m_store == nullptr)
        return readCachedEnabledLevels();
    // Starting from the full set gives a missing key, a list without one valid token and a thrown
    // exception the same result.
    PublishLogLevelSet levels = PublishLogLevels::all();
    try {
        const auto stored = m_store->getStringList(QString::fromLatin1(kLevelFilterKey));
        PublishLogLevelSet parsed;
        // Unknown entries are dropped one by one instead of voiding the list: stored "ERROR",
        // "WARNING", "INFO" parses to error and info, which ordered() turns into info, error.
        for (const QString& entry : stored.value_or(QStringList{})) {
            if (const auto level = PublishLogLevels::fromToken(entry))
                parsed.append(*level);
        }
        if (!parsed.isEmpty())
            levels = PublishLogLevels::ordered(parsed);
    } catch (...) {
        platform::Logging::logFailure(lcPublishLogPrefs(),
                                      QStringLiteral("Reading the log level filter failed"),
                                      std::current_exception());
    }
    // A failed read passes here too, so the cached copy then holds all levels.
    cacheEnabledLevels(levels);
    return levels;
}

void PublishLogLevelFilterRepository::saveEnabledLevels(const PublishLogLevelSet& levels)
{
    // An empty set would hide every line that has a level, so it is kept as all levels.
    const PublishLogLevelSet kept =
        levels.isEmpty() ? PublishLogLevels::all() : PublishLogLevels::ordered(levels);
    // Cached before the store is touched, so the choice holds for this process even when there is
    // no store or the write throws.
    cacheEnabledLevels(kept);
    if (m_store == nullptr)
        return;
    QStringList tokens;
    for (PublishLogLevel level : kept)
        tokens.append(PublishLogLevels::token(level));
    try {
        m_store->setStringList(QString::fromLatin1(kLevelFilterKey), tokens);
    } catch (...) {
        platform::Logging::logFailure(lcPublishLogPrefs(),
                                      QStringLiteral("Saving the log level filter failed"),
                                      std::current_exception());
    }
}

void PublishLogLevelFilterRepository::cacheEnabledLevels(const PublishLogLevelSet& levels)
{
    // Normalizes again because this is also callable directly, without going through a save.
    cachedLevels() = levels.isEmpty() ? PublishLogLevels::all() : PublishLogLevels::ordered(levels);
}

PublishLogLevelSet PublishLogLevelFilterRepository::readCachedEnabledLevels()
{
    return cachedLevels().value_or(PublishLogLevels::all());
}

bool PublishLogLevelFilterRepository::loadWordWrap()
{
    bool wrap = false;
    if (m_store == nullptr)
        return cachedWrap().value_or(false);
    try {
        wrap = m_store->getBool(QString::fromLatin1(kWordWrapKey)).value_or(false);
    } catch (...) {
        platform::Logging::logFailure(lcPublishLogPrefs(),
                                      QStringLiteral("Reading the log line wrap setting failed"),
                                      std::current_exception());
    }
    // After a failed read this stores false, the value `wrap` started with.
    cachedWrap() = wrap;
    return wrap;
}

void PublishLogLevelFilterRepository::saveWordWrap(bool value)
{
    cachedWrap() = value;
    if (m_store == nullptr)
        return;
    try {
        m_store->setBool(QString::fromLatin1(kWordWrapKey), value);
    } catch (...) {
        platform::Logging::logFailure(lcPublishLogPrefs(),
                                      QStringLiteral("Saving the log line wrap setting failed"),
                                      std::current_exception());
    }
}

bool PublishLogLevelFilterRepository::readCachedWordWrap()
{
    return cachedWrap().value_or(false);
}

void PublishLogLevelFilterRepository::resetCache()
{
    // Goes back to unset rather than to the default values; the next read supplies those.
    cachedLevels().reset();
    cachedWrap().reset();
}

} // namespace mirt::publish

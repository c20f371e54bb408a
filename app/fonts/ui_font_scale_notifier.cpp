/*
 * Holds the current text size and mirrors it to the preferences. The constructor queues
 * loadSize(), and m_loaded settles the race with setFontSize(): the first of the two to run sets
 * it.
 */
#include "fonts/ui_font_scale_notifier.h"

#include "platform/deferred.h"
#include "platform/logging.h"

namespace mirt::fonts {

namespace {
MIRT_LOGGING_CATEGORY(lcUiFontScale, "mirt.fonts.scale")
} // namespace

UiFontScaleNotifier::UiFontScaleNotifier(platform::PreferencesStore& preferences, QObject* parent)
    : Notifier(UiFontScale::kDefaultFontSize, parent), m_preferences(preferences)
{
    platform::defer(this, [this] { loadSize(); });
}

void UiFontScaleNotifier::loadSize()
{
    // A size chosen before the stored one was read is newer; keep it.
    if (m_loaded) {
        return;
    }
    // Set before the read, so a failed read is not repeated and the default stays.
    m_loaded = true;
    try {
        if (const auto size = UiFontScale::fromStorage(m_preferences.getString(kPreferenceKey))) {
            setState(*size);
        }
    } catch (const std::exception& e) {
        qCCritical(lcUiFontScale) << "Reading the interface font size failed:" << e.what();
    }
}

void UiFontScaleNotifier::setFontSize(int size)
{
    m_loaded = true;
    const int clamped = UiFontScale::clampFontSize(size);
    // The state changes before the write, so a failed save still leaves the new size in effect.
    setState(clamped);
    try {
        m_preferences.setString(kPreferenceKey, QString::number(clamped));
    } catch (const std::exception& e) {
        qCCritical(lcUiFontScale) << "Saving the interface font size failed:" << e.what();
    }
}

} // namespace mirt::fonts

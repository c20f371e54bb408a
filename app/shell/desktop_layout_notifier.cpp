/*
 * Keeps the wide layout's panel state in memory and mirrors its changes to the preferences store.
 * Start-up reads the stored values into a process-wide slot through bootstrap(), and the
 * constructor copies that slot, so bootstrap() has to run before the notifier is created to have
 * an effect on it. The flag and width setters share one pattern: drop a request that changes
 * nothing, replace the state, then write the one changed key. The list tab follows the first two
 * steps but is not written.
 */
#include "shell/desktop_layout_notifier.h"

#include "platform/logging.h"
#include "platform/preferences_provider.h"
#include "platform/preferences_store.h"
#include "platform/provider_container.h"

#include <cmath>
#include <optional>

MIRT_LOGGING_CATEGORY(lcDesktopLayout, "mirt.shell.desktop_layout")

namespace mirt::shell {

namespace {

// The static local is created on first use, so it does not depend on the initialisation order of
// other static objects. Empty means that bootstrap() has not run or that its result was reset.
std::optional<DesktopLayoutState>& bootstrappedState()
{
    static std::optional<DesktopLayoutState> state;
    return state;
}

// A missing key takes the fallback, which then passes through the clamp like a stored value. For
// the navigation width a stored 500 becomes 360, a stored 100 becomes 180, and a stored NaN
// becomes the default 280.
double readWidth(const platform::PreferencesStore& store, const QString& key,
                 const DesktopWidthRange& range, double fallback)
{
    return range.clamp(store.getDouble(key).value_or(fallback), fallback);
}

} // namespace

const platform::Provider<DesktopLayoutNotifier> desktopLayoutProvider{
    "desktopLayoutProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<DesktopLayoutNotifier>(
            container.read(platform::preferencesStoreProvider));
    }};

// value_or() copies the slot, so a second notifier in the same process starts again from the
// bootstrapped values, not from the first one's later changes.
DesktopLayoutNotifier::DesktopLayoutNotifier(platform::PreferencesStore& store, QObject* parent)
    : platform::Notifier<DesktopLayoutState>(
          bootstrappedState().value_or(DesktopLayoutState::defaults()), parent),
      m_store(store)
{}

// There is no co_await in the body: the read runs synchronously, and co_return is what makes this
// a coroutine that start-up can await.
QCoro::Task<void> DesktopLayoutNotifier::bootstrap(platform::PreferencesStore& store)
{
    bootstrappedState() = loadPersistedState(store);
    co_return;
}

void DesktopLayoutNotifier::resetBootstrapForTesting()
{
    bootstrappedState().reset();
}

// One failing read discards the whole result: fields read before it are dropped too, so the caller
// gets either the complete stored layout or the complete defaults, not a mixture.
DesktopLayoutState DesktopLayoutNotifier::loadPersistedState(platform::PreferencesStore& store)
{
    using Keys = DesktopLayoutKeys;
    using S = DesktopLayoutState;
    try {
        DesktopLayoutState state;
        state.navigationWidth = readWidth(store, Keys::navigationWidth, kNavigationWidthRange,
                                          S::kDefaultNavigationWidth);
        state.noteListWidth =
            readWidth(store, Keys::noteListWidth, kNoteListWidthRange, S::kDefaultNoteListWidth);
        state.propertiesWidth = readWidth(store, Keys::propertiesWidth, kPropertiesWidthRange,
                                          S::kDefaultPropertiesWidth);
        state.previewWidth =
            readWidth(store, Keys::previewWidth, kPreviewWidthRange, S::kDefaultPreviewWidth);
        // The fallbacks for missing flags repeat the member initialisers of DesktopLayoutState.
        // Change both together, or a first launch with an empty store would differ from
        // defaults().
        state.isNavigationOpen = store.getBool(Keys::isNavigationOpen).value_or(false);
        state.isPropertiesOpen = store.getBool(Keys::isPropertiesOpen).value_or(true);
        state.isPreviewOpen = store.getBool(Keys::isPreviewOpen).value_or(false);
        state.listTab = DesktopListTab::notes;
        return state;
    } catch (...) {
        platform::Logging::logFailure(lcDesktopLayout(),
                                      QStringLiteral("Reading the desktop layout failed:"),
                                      std::current_exception());
        return DesktopLayoutState::defaults();
    }
}

void DesktopLayoutNotifier::setNavigationOpen(bool open)
{
    // The state has no value equality, so this comparison is what keeps a repeated request from
    // replacing the state and writing the key again.
    if (state().isNavigationOpen == open) {
        return;
    }
    // The patch names one field and leaves the others absent, so copyWith() keeps them.
    setState(state().copyWith({.isNavigationOpen = open}));
    writeFlag(DesktopLayoutKeys::isNavigationOpen, "navigation_open", open);
}

void DesktopLayoutNotifier::setPropertiesOpen(bool open)
{
    if (state().isPropertiesOpen == open) {
        return;
    }
    setState(state().copyWith({.isPropertiesOpen = open}));
    writeFlag(DesktopLayoutKeys::isPropertiesOpen, "properties_open", open);
}

void DesktopLayoutNotifier::setPreviewOpen(bool open)
{
    if (state().isPreviewOpen == open) {
        return;
    }
    setState(state().copyWith({.isPreviewOpen = open}));
    writeFlag(DesktopLayoutKeys::isPreviewOpen, "preview_open", open);
}

// The comparison is made after clamping, so a drag beyond a limit stops causing changes once the
// limit is reached: at a navigation width of 360, a request for 400 clamps to 360 and differs by
// 0. From 280, a request for 280.3 is dropped and one for 280.5 is applied.
bool DesktopLayoutNotifier::widthChanged(double current, double requested,
                                         const DesktopWidthRange& range, double& clamped)
{
    // A width that is not a number is a caller's slip, never something to store.
    if (!std::isfinite(requested)) {
        return false;
    }
    clamped = range.clamp(requested, current);
    // The distance is measured from the kept width, not from the last request, so small steps are
    // not lost for good: from 280, a request for 280.3 is dropped, but 280.6 after it is applied.
    return std::abs(current - clamped) >= kMinWidthChange;
}

void DesktopLayoutNotifier::setNavigationWidth(double width)
{
    // The 0 is a placeholder that cannot reach the state: widthChanged() returns true only after
    // it has written the clamped value.
    double clamped = 0;
    if (!widthChanged(state().navigationWidth, width, kNavigationWidthRange, clamped)) {
        return;
    }
    setState(state().copyWith({.navigationWidth = clamped}));
    writeWidth(DesktopLayoutKeys::navigationWidth, "navigation_width", clamped);
}

void DesktopLayoutNotifier::setNoteListWidth(double width)
{
    double clamped = 0;
    if (!widthChanged(state().noteListWidth, width, kNoteListWidthRange, clamped)) {
        return;
    }
    setState(state().copyWith({.noteListWidth = clamped}));
    writeWidth(DesktopLayoutKeys::noteListWidth, "note_list_width", clamped);
}

void DesktopLayoutNotifier::setPropertiesWidth(double width)
{
    double clamped = 0;
    if (!widthChanged(state().propertiesWidth, width, kPropertiesWidthRange, clamped)) {
        return;
    }
    setState(state().copyWith({.propertiesWidth = clamped}));
    writeWidth(DesktopLayoutKeys::propertiesWidth, "properties_width", clamped);
}

void DesktopLayoutNotifier::setPreviewWidth(double width)
{
    double clamped = 0;
    if (!widthChanged(state().previewWidth, width, kPreviewWidthRange, clamped)) {
        return;
    }
    setState(state().copyWith({.previewWidth = clamped}));
    writeWidth(DesktopLayoutKeys::previewWidth, "preview_width", clamped);
}

void DesktopLayoutNotifier::setListTab(DesktopListTab tab)
{
    if (state().listTab == tab) {
        return;
    }
    // No write follows, so the chosen tab lasts only as long as this notifier.
    setState(state().copyWith({.listTab = tab}));
}

void DesktopLayoutNotifier::writeFlag(const QString& key, const char* label, bool value)
{
    // The new state is already in place when this runs, so an exception is logged here rather than
    // passed to a caller who could not undo the change. The label serves only the log message.
    try {
        m_store.setBool(key, value);
    } catch (...) {
        platform::Logging::logFailure(
            lcDesktopLayout(), QStringLiteral("保存桌面布局开关失败: ") + QLatin1String(label),
            std::current_exception());
    }
}

void DesktopLayoutNotifier::writeWidth(const QString& key, const char* label, double value)
{
    try {
        m_store.setDouble(key, value);
    } catch (...) {
        platform::Logging::logFailure(
            lcDesktopLayout(), QStringLiteral("保存桌面布局快照失败: ") + QLatin1String(label),
            std::current_exception());
    }
}

} // namespace mirt::shell

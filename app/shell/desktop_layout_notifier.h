#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"
#include "shell/desktop_layout_state.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class PreferencesStore;
} // namespace mirt::platform

namespace mirt::shell {

// Preference keys of the persisted layout fields; the list tab has none.
struct DesktopLayoutKeys {
    static inline const QString navigationWidth = QStringLiteral("desktop_navigation_width_v1");
    static inline const QString noteListWidth = QStringLiteral("desktop_note_list_width_v1");
    static inline const QString propertiesWidth = QStringLiteral("desktop_properties_width_v1");
    static inline const QString previewWidth = QStringLiteral("desktop_preview_width_v1");
    static inline const QString isNavigationOpen = QStringLiteral("desktop_is_navigation_open_v1");
    static inline const QString isPropertiesOpen = QStringLiteral("desktop_is_properties_open_v1");
    static inline const QString isPreviewOpen = QStringLiteral("desktop_is_preview_open_v1");
};

// Holds the wide layout's panel flags and widths for the life of the process and stores every
// real change in the preferences. The state changes before its write, so views never wait for
// storage; a failed write is logged and the new value stays in memory.
class DesktopLayoutNotifier final : public platform::Notifier<DesktopLayoutState> {
    Q_OBJECT
public:
    // Width changes smaller than this are sub-pixel jitter of a divider and are dropped.
    static constexpr double kMinWidthChange = 0.5;

    // Starts from the value bootstrap() prepared, else from the defaults; writes go to `store`.
    explicit DesktopLayoutNotifier(platform::PreferencesStore& store, QObject* parent = nullptr);

    // Reads the persisted layout from `store` and keeps it for the holder that is created
    // next. Start-up awaits it once, before the first frame.
    static QCoro::Task<void> bootstrap(platform::PreferencesStore& store);
    // The persisted layout, clamped to the ranges; a stored value that is not a number reads
    // as its default, and an unreadable store gives the defaults (logged).
    [[nodiscard]] static DesktopLayoutState loadPersistedState(platform::PreferencesStore& store);
    // Forgets what bootstrap() prepared; for tests that bootstrap more than once.
    static void resetBootstrapForTesting();

    void setNavigationOpen(bool open);
    void setPropertiesOpen(bool open);
    void setPreviewOpen(bool open);

    void setNavigationWidth(double width);
    void setNoteListWidth(double width);
    void setPropertiesWidth(double width);
    void setPreviewWidth(double width);

    void setListTab(DesktopListTab tab);
    // Navigation actions show their choice in the notes list, not in the publish list.
    void ensureNotesTabBeforeNavigation() { setListTab(DesktopListTab::notes); }

private:
    void writeFlag(const QString& key, const char* label, bool value);
    void writeWidth(const QString& key, const char* label, double value);
    // Whether `requested`, once clamped, differs enough from `current` to be applied; gives
    // the clamped value in `clamped`.
    [[nodiscard]] static bool widthChanged(double current, double requested,
                                           const DesktopWidthRange& range, double& clamped);

    platform::PreferencesStore& m_store;
};

// The desktop layout holder of the state container.
extern const platform::Provider<DesktopLayoutNotifier> desktopLayoutProvider;

} // namespace mirt::shell

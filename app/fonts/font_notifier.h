#pragma once

#include "fonts/font_documents_root.h"
#include "platform/notifier.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace mirt::fonts {

// The interface font: a font id, or none for the system font. Kept in `app_font_family`
// ("system" for none). A font becomes the state only once it is registered with the text
// engine, so a theme never names a family that cannot draw.
class FontNotifier final : public platform::Notifier<std::optional<QString>> {
public:
    static inline const QString kPreferenceKey = QStringLiteral("app_font_family");
    static inline const QString kSystemValue = QStringLiteral("system");

    FontNotifier(platform::PreferencesStore& preferences, std::function<QString()> documentsRoot,
                 QObject* parent = nullptr);

    // Selects a font (once registered) or, with none or a font that cannot be made ready, the
    // system font; the choice is then stored.
    void setFont(const std::optional<QString>& fontId);
    // Back to the system font when the current font is not among `available`.
    void clearIfUnavailable(const QSet<QString>& available);

private:
    void loadFont();
    // Calls `done` with whether `fontId` is installed, healthy and registered.
    void makeReady(const QString& fontId, std::function<void(bool)> done);
    void apply(const std::optional<QString>& fontId);

    platform::PreferencesStore& m_preferences;
    std::function<QString()> m_documentsRoot;
    quint64 m_generation = 0; // a newer choice outdates a slower earlier one
};

inline const platform::Provider<FontNotifier> fontProvider{
    "fontProvider", [](platform::ProviderContainer& container) {
        const FontDocumentsRoot& root = container.read(fontDocumentsRootProvider);
        return std::make_unique<FontNotifier>(container.read(platform::preferencesStoreProvider),
                                              root.path ? root.path : [] { return QString(); });
    }};

} // namespace mirt::fonts

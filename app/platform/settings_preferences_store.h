#pragma once

#include "platform/preferences_store.h"

#include <QSettings>

namespace mirt::platform {

// Preferences in an INI file (by default ConfigPaths::preferencesFile()); every write is
// flushed at once so that a crash loses nothing.
class SettingsPreferencesStore final : public PreferencesStore {
public:
    explicit SettingsPreferencesStore(const QString& filePath);
    SettingsPreferencesStore();

    [[nodiscard]] bool contains(const QString& key) const override;
    void remove(const QString& key) override;
    [[nodiscard]] QString filePath() const { return m_settings.fileName(); }

protected:
    [[nodiscard]] std::optional<QVariant> read(const QString& key) const override;
    void write(const QString& key, const QVariant& value) override;

private:
    void check() const;
    void flush();

    mutable QSettings m_settings;
};

} // namespace mirt::platform

/*
 * Keeps preferences in an INI file through one QSettings object and turns its error status into
 * PreferencesUnavailableError. Reads and changes look at that status before touching the settings;
 * changes then sync and look again, so a failed save reaches the caller that made it.
 */
#include "platform/settings_preferences_store.h"

#include "platform/config_paths.h"

#include <QDir>
#include <QFileInfo>

namespace mirt::platform {

SettingsPreferencesStore::SettingsPreferencesStore(const QString& filePath)
    : m_settings(filePath, QSettings::IniFormat)
{
    // The file is not written until a later sync, so its directory may be made after m_settings is
    // constructed.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

SettingsPreferencesStore::SettingsPreferencesStore()
    : SettingsPreferencesStore(ConfigPaths::preferencesFile())
{}

void SettingsPreferencesStore::check() const
{
    switch (m_settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw PreferencesUnavailableError("无法访问偏好设置文件: " +
                                          m_settings.fileName().toStdString());
    case QSettings::FormatError:
        throw PreferencesUnavailableError("偏好设置文件格式错误: " +
                                          m_settings.fileName().toStdString());
    }
}

void SettingsPreferencesStore::flush()
{
    m_settings.sync();
    // sync() returns nothing; its outcome shows only in status().
    check();
}

bool SettingsPreferencesStore::contains(const QString& key) const
{
    check();
    return m_settings.contains(key);
}

std::optional<QVariant> SettingsPreferencesStore::read(const QString& key) const
{
    check();
    // An absent key becomes nullopt here, since value() would give an invalid QVariant for it.
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    return m_settings.value(key);
}

void SettingsPreferencesStore::write(const QString& key, const QVariant& value)
{
    check();
    // setValue() reports nothing itself, so an unwritable file is caught before the value enters
    // the in-memory settings.
    if (!m_settings.isWritable()) {
        throw PreferencesUnavailableError("偏好设置文件不可写: " +
                                          m_settings.fileName().toStdString());
    }
    m_settings.setValue(key, value);
    flush();
}

void SettingsPreferencesStore::remove(const QString& key)
{
    check();
    m_settings.remove(key);
    flush();
}

} // namespace mirt::platform

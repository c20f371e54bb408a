#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <stdexcept>

namespace mirt::platform {

// Raised by a preference store that cannot be read or written.
class PreferencesUnavailableError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's key-value preferences (keys in lower snake case). Every operation may throw
// PreferencesUnavailableError; callers decide whether that is silent.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // Typed reads give none when the key is absent or holds a value of another kind.
    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
    // A list of texts; a store that flattens a one-entry list to its text gives that entry.
    [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;

    void setString(const QString& key, const QString& value) { write(key, value); }
    void setInt(const QString& key, qint64 value) { write(key, value); }
    void setDouble(const QString& key, double value) { write(key, value); }
    void setBool(const QString& key, bool value) { write(key, value); }
    void setStringList(const QString& key, const QStringList& value) { write(key, value); }

    [[nodiscard]] virtual bool contains(const QString& key) const = 0;
    virtual void remove(const QString& key) = 0;

protected:
    // The stored value; stores that keep only text return it as a string.
    [[nodiscard]] virtual std::optional<QVariant> read(const QString& key) const = 0;
    virtual void write(const QString& key, const QVariant& value) = 0;
};

} // namespace mirt::platform

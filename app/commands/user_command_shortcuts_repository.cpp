/*
 * Keeps chords in a JSON file and changes one by reading the whole file, altering the map and
 * writing it all back. Nothing is cached between calls, so each one asks for the root again and
 * sees edits made outside the application. Failures while reading are logged and give no chords,
 * while failures while saving are logged and thrown on. read() also flags text that is not a JSON
 * object, which setOverride() needs to know before it saves.
 */
#include "commands/user_command_shortcuts_repository.h"

#include "commands/command_shortcuts_file.h"
#include "platform/atomic_file.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>
#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcUserShortcuts, "mirt.commands.UserCommandShortcutsRepository")

namespace mirt::commands {

namespace {

// Turns the returned error text into an exception; an empty text means success.
void writeAtomically(const QString& path, const QByteArray& bytes)
{
    if (const QString error = platform::writeFileAtomically(path, bytes); !error.isEmpty())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 error.toStdString());
}

} // namespace

UserCommandShortcutsRepository::UserCommandShortcutsRepository(DocumentsRoot documentsRoot)
    : m_documentsRoot(std::move(documentsRoot))
{}

QString UserCommandShortcutsRepository::filePath() const
{
    const QString root = m_documentsRoot ? m_documentsRoot() : QString();
    // An empty root would otherwise give "/user/user_command_shortcuts.json", a path at the top of
    // the file system.
    if (root.trimmed().isEmpty())
        throw std::runtime_error("no documents root for the user key bindings");
    return root + QLatin1Char('/') + QLatin1String(kRelativePath);
}

UserCommandShortcutsRepository::ReadResult UserCommandShortcutsRepository::read() const
{
    ReadResult result;
    try {
        QFile file(filePath());
        // A missing file and a blank one are ordinary states, not flagged as unreadable, so no
        // copy is made of them.
        if (!file.exists())
            return result;
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray text = file.readAll();
        if (text.trimmed().isEmpty())
            return result;
        // The last argument turns parse exceptions off, so broken text yields a discarded value to
        // test for. The ordered type keeps the members in the file's order.
        const auto json =
            nlohmann::ordered_json::parse(text.constBegin(), text.constEnd(), nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            qCWarning(lcUserShortcuts).noquote()
                << QStringLiteral("User shortcut file is not a JSON object, treating it as no "
                                  "customisation: ") +
                       file.fileName();
            result.unreadable = true;
            return result;
        }
        result.chords = CommandShortcutsFile::fromJson(json).bindings;
    } catch (...) {
        platform::Logging::logFailure(lcUserShortcuts(),
                                      QStringLiteral("Reading user shortcuts failed:"),
                                      std::current_exception());
    }
    return result;
}

CommandChordMap UserCommandShortcutsRepository::loadOverrides() const
{
    return read().chords;
}

void UserCommandShortcutsRepository::saveOverrides(const CommandChordMap& chords) const
{
    try {
        const QString path = filePath();
        const QString folder = QFileInfo(path).absolutePath();
        // mkpath() also succeeds when the folder exists, so the first save can create it and later
        // ones pass through.
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create the folder " + folder.toStdString());
        const std::string text = CommandShortcutsFile{chords}.toJson().dump(2) + "\n";
        writeAtomically(path, QByteArray::fromStdString(text));
    } catch (...) {
        platform::Logging::logFailure(lcUserShortcuts(),
                                      QStringLiteral("Saving user shortcuts failed:"),
                                      std::current_exception());
        // Logged here, yet still thrown, so the caller learns that the chords were not stored.
        throw;
    }
}

// Copies the bytes as they are and leaves the original in place until saveOverrides() writes over
// it.
void UserCommandShortcutsRepository::keepUnreadableAside(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QString aside = path + QLatin1String(kUnreadableSuffix);
    writeAtomically(aside, file.readAll());
    qCWarning(lcUserShortcuts).noquote()
        << QStringLiteral("Unreadable user shortcut file kept aside as: ") + aside;
}

void UserCommandShortcutsRepository::setOverride(const QString& commandId,
                                                 const QString& chord) const
{
    ReadResult current = read();
    if (current.unreadable) {
        try {
            keepUnreadableAside(filePath());
        } catch (...) {
            // Never replace the user's text without a copy of it.
            platform::Logging::logFailure(
                lcUserShortcuts(),
                QStringLiteral("Keeping the unreadable user shortcut file aside failed:"),
                std::current_exception());
            throw;
        }
    }
    // After an unreadable file the map starts empty, so the new file holds just this one chord.
    current.chords.set(commandId, chord);
    saveOverrides(current.chords);
}

void UserCommandShortcutsRepository::removeOverride(const QString& commandId) const
{
    // An unreadable file gives an empty map, so there is nothing to remove and its text stays
    // untouched.
    CommandChordMap chords = loadOverrides();
    if (chords.remove(commandId))
        saveOverrides(chords);
}

} // namespace mirt::commands

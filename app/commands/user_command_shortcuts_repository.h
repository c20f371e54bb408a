#pragma once

#include "commands/command_chord_map.h"
#include "platform/provider.h"

#include <QString>
#include <functional>

namespace mirt::commands {

// The user's own chords: "user/user_command_shortcuts.json" under the documents root, a flat
// JSON object written with two blanks of indentation, members in order, and a final "\n".
// Writes are atomic. A file that cannot be read as an object is kept aside as
// "user_command_shortcuts.json.unreadable" before the first write replaces it, so a broken
// edit never silently costs the user their chords.
class UserCommandShortcutsRepository final {
public:
    static constexpr const char* kRelativePath = "user/user_command_shortcuts.json";
    static constexpr const char* kUnreadableSuffix = ".unreadable";

    // Gives the documents root; may throw. An empty root means there is none.
    using DocumentsRoot = std::function<QString()>;

    explicit UserCommandShortcutsRepository(DocumentsRoot documentsRoot);

    // Missing, blank, unreadable or malformed files read as no chords (logged).
    [[nodiscard]] CommandChordMap loadOverrides() const;
    // Writes the whole map; logs and throws when the folder or the file cannot be written.
    void saveOverrides(const CommandChordMap& chords) const;
    // Sets one member (a new one goes last) and writes the file back.
    void setOverride(const QString& commandId, const QString& chord) const;
    // Removes the member and writes the file back; writes nothing when it is absent.
    void removeOverride(const QString& commandId) const;

    // The file's path; throws when there is no documents root.
    [[nodiscard]] QString filePath() const;

private:
    struct ReadResult {
        CommandChordMap chords;
        // The file holds text that is not a JSON object.
        bool unreadable = false;
    };
    [[nodiscard]] ReadResult read() const;
    void keepUnreadableAside(const QString& path) const;

    DocumentsRoot m_documentsRoot;
};

// Without an override the repository has no documents root: it reads no chords and refuses
// to write. The application's start-up gives it the real root.
inline const platform::Provider<UserCommandShortcutsRepository>
    userCommandShortcutsRepositoryProvider{
        "userCommandShortcutsRepositoryProvider", [](platform::ProviderContainer&) {
            return std::make_unique<UserCommandShortcutsRepository>([] { return QString(); });
        }};

} // namespace mirt::commands

#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::editor {

// The open note's unsaved edits, kept on disk while the window closes with a save that has
// not come back; the next launch puts them back as unsaved edits.
struct EditorRecoveryRecord {
    // None for a blank note that was never created.
    std::optional<QString> noteId;
    QString content;
    QStringList tags;
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    std::optional<QString> draftSpaceId;

    bool operator==(const EditorRecoveryRecord&) const = default;
};

// One JSON file in the application-support folder (not in a cache folder, which may be
// emptied), written atomically.
class EditorRecoveryFile final {
public:
    static constexpr const char* kFileName = "editor_unsaved_note.json";

    explicit EditorRecoveryFile(QString path) : m_path(std::move(path)) {}

    // The file in the given folder.
    [[nodiscard]] static QString pathIn(const QString& folder);

    [[nodiscard]] const QString& path() const { return m_path; }
    // False (logged) when the file could not be written.
    bool write(const EditorRecoveryRecord& record) const;
    void remove() const;
    // None when there is no file or it cannot be read.
    [[nodiscard]] std::optional<EditorRecoveryRecord> load() const;

private:
    QString m_path;
};

} // namespace mirt::editor

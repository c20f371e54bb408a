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
    // The documents root whose note this is (as ConfigPaths::folderKey names it); written from
    // the file's own root. Empty in files written before roots were recorded.
    QString documentsRoot;

    bool operator==(const EditorRecoveryRecord&) const = default;
};

// One JSON file per documents root in the application-support folder (not in a cache folder,
// which may be emptied), written atomically. Roots sharing the folder never see or overwrite
// each other's edits.
class EditorRecoveryFile final {
public:
    // The one file that every root shared before; read once to move it to its root's file.
    static constexpr const char* kSharedFileName = "editor_unsaved_note.json";

    EditorRecoveryFile(QString path, QString documentsRoot)
        : m_path(std::move(path)), m_documentsRoot(std::move(documentsRoot))
    {}

    // The file of the documents root in the application-support folder; the root is named as
    // ConfigPaths::folderKey names it.
    [[nodiscard]] static EditorRecoveryFile forRoot(const QString& folder,
                                                    const QString& documentsRoot);

    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] const QString& documentsRoot() const { return m_documentsRoot; }
    // Stamped with this file's root. False (logged) when the file could not be written.
    bool write(const EditorRecoveryRecord& record) const;
    void remove() const;
    // None when there is no file, it cannot be read, or it holds another root's edits.
    [[nodiscard]] std::optional<EditorRecoveryRecord> load() const;
    // Renames the file beside itself, so that edits which cannot be put back stay on disk
    // without standing in the way of newer ones. The new path; empty when nothing was moved.
    [[nodiscard]] QString keepAside() const;
    // Takes over the shared file of older versions when it holds this root's edits (or names
    // no root) and this root has no file of its own.
    void adoptSharedFile() const;

private:
    [[nodiscard]] static std::optional<EditorRecoveryRecord> read(const QString& path);

    QString m_path;
    QString m_documentsRoot;
};

} // namespace mirt::editor

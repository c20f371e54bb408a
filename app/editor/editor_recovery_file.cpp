/*
 * Keeps the unsaved edits of one documents root in a JSON file of its own. The root's key goes
 * into the file name as a digest and into the record as text, which lets load refuse a record from
 * another root. write and read must agree on the JSON keys. A file under the shared name is seen
 * by load only after adoptSharedFile has renamed it. File failures are logged and returned as
 * false, an empty path or no record.
 */
#include "editor/editor_recovery_file.h"

#include "platform/atomic_file.h"
#include "platform/config_paths.h"
#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcRecovery, "mirt.editor.recovery")

namespace {

// An absent value becomes null and an empty one stays "", so read can tell them apart.
nlohmann::ordered_json optionalText(const std::optional<QString>& text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

// The name uses the first 16 hex digits of the hash. Changing the key or the digest would leave
// files written under the earlier name unfound.
EditorRecoveryFile EditorRecoveryFile::forRoot(const QString& folder, const QString& documentsRoot)
{
    const QString root = platform::ConfigPaths::folderKey(documentsRoot);
    // A short digest keeps the name a plain file name whatever the root's path holds.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return EditorRecoveryFile(
        QDir(folder).filePath(QStringLiteral("editor_unsaved_note-%1.json").arg(digest)), root);
}

bool EditorRecoveryFile::write(const EditorRecoveryRecord& record) const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["noteId"] = optionalText(record.noteId);
    json["content"] = record.content.toStdString();
    nlohmann::ordered_json tags = nlohmann::ordered_json::array();
    for (const QString& tag : record.tags) {
        tags.push_back(tag.toStdString());
    }
    json["tags"] = std::move(tags);
    // Anything but an object is written as an empty object, the only kind read accepts for this
    // key.
    json["meta"] = record.meta.is_object() ? record.meta : nlohmann::ordered_json::object();
    json["draftSpaceId"] = optionalText(record.draftSpaceId);
    json["documentsRoot"] = m_documentsRoot.toStdString();
    QDir().mkpath(QFileInfo(m_path).path());
    // Compact output. The replace handler substitutes invalid UTF-8, where the default would throw
    // and lose the whole record.
    const QString failure = platform::writeFileAtomically(
        m_path, QByteArray::fromStdString(
                    json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    if (!failure.isEmpty()) {
        qCWarning(lcRecovery).noquote()
            << "Writing the recovery file for unsaved edits failed:" << failure;
        return false;
    }
    return true;
}

void EditorRecoveryFile::remove() const
{
    // A file that does not exist counts as removed and logs nothing.
    if (QFile::exists(m_path) && !QFile::remove(m_path)) {
        qCWarning(lcRecovery).noquote() << "Deleting the recovery file failed:" << m_path;
    }
}

std::optional<EditorRecoveryRecord> EditorRecoveryFile::load() const
{
    std::optional<EditorRecoveryRecord> record = read(m_path);
    // A record that names no root cannot be compared and is accepted.
    if (record && !record->documentsRoot.isEmpty() && record->documentsRoot != m_documentsRoot) {
        qCWarning(lcRecovery).noquote()
            << "Recovery file belongs to another documents folder:" << record->documentsRoot;
        return std::nullopt;
    }
    return record;
}

// Moves the file to a time-stamped name in the same folder and returns the new path, or an empty
// string when there was nothing to move or the rename failed. In both cases nothing is
// overwritten.
QString EditorRecoveryFile::keepAside() const
{
    if (!QFile::exists(m_path)) {
        return {};
    }
    const QFileInfo info(m_path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept;
    // The empty name forces the first pass. The stamp only has whole seconds, so a second file
    // within one second gets "-1" before ".json", the next "-2".
    for (int attempt = 0; kept.isEmpty() || QFile::exists(kept); ++attempt) {
        kept = info.dir().filePath(QStringLiteral("unsaved_edits_kept_") + stamp +
                                   (attempt ? QStringLiteral("-%1").arg(attempt) : QString()) +
                                   QStringLiteral(".json"));
    }
    if (!QFile::rename(m_path, kept)) {
        qCWarning(lcRecovery).noquote() << "Moving the recovery file aside failed:" << m_path;
        return {};
    }
    return kept;
}

void EditorRecoveryFile::adoptSharedFile() const
{
    const QString shared = QFileInfo(m_path).dir().filePath(QLatin1String(kSharedFileName));
    // A file already at this root's own path wins, and the shared one stays where it is.
    if (QFile::exists(m_path) || !QFile::exists(shared)) {
        return;
    }
    const std::optional<EditorRecoveryRecord> record = read(shared);
    // Only a record that names a different root is left for that root. One without a root, or a
    // file that cannot be read as a record, is still taken over.
    if (record && !record->documentsRoot.isEmpty() && record->documentsRoot != m_documentsRoot) {
        return;
    }
    if (!QFile::rename(shared, m_path)) {
        qCWarning(lcRecovery).noquote() << "Taking over the old recovery file failed:" << shared;
    }
}

std::optional<EditorRecoveryRecord> EditorRecoveryFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Parsing without exceptions: malformed text yields a discarded value, which fails the object
    // check below.
    const nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    const auto text = [&json](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) {
            return std::nullopt;
        }
        return QString::fromStdString(it->get<std::string>());
    };
    // Content is the one required key. An empty string still counts as present, so a note emptied
    // by the user can be restored.
    if (!json.is_object() || !text("content")) {
        qCWarning(lcRecovery).noquote() << "Recovery file is unreadable:" << path;
        return std::nullopt;
    }
    EditorRecoveryRecord record;
    record.noteId = text("noteId");
    record.content = *text("content");
    if (const auto tags = json.find("tags"); tags != json.end() && tags->is_array()) {
        for (const auto& tag : *tags) {
            // Entries of another type are skipped, and the remaining tags keep their order.
            if (tag.is_string()) {
                record.tags << QString::fromStdString(tag.get<std::string>());
            }
        }
    }
    if (const auto meta = json.find("meta"); meta != json.end() && meta->is_object()) {
        record.meta = *meta;
    }
    record.draftSpaceId = text("draftSpaceId");
    record.documentsRoot = text("documentsRoot").value_or(QString());
    return record;
}

} // namespace mirt::editor

#include "editor/editor_recovery_file.h"

#include "platform/atomic_file.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcRecovery, "mirt.editor.recovery")

namespace {

nlohmann::ordered_json optionalText(const std::optional<QString>& text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

QString EditorRecoveryFile::pathIn(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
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
    json["meta"] = record.meta.is_object() ? record.meta : nlohmann::ordered_json::object();
    json["draftSpaceId"] = optionalText(record.draftSpaceId);
    QDir().mkpath(QFileInfo(m_path).path());
    const QString failure = platform::writeFileAtomically(
        m_path, QByteArray::fromStdString(
                    json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    if (!failure.isEmpty()) {
        qCWarning(lcRecovery).noquote() << "未能写入未保存笔记的恢复文件:" << failure;
        return false;
    }
    return true;
}

void EditorRecoveryFile::remove() const
{
    if (QFile::exists(m_path) && !QFile::remove(m_path)) {
        qCWarning(lcRecovery).noquote() << "未能删除恢复文件:" << m_path;
    }
}

std::optional<EditorRecoveryRecord> EditorRecoveryFile::load() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    const auto text = [&json](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) {
            return std::nullopt;
        }
        return QString::fromStdString(it->get<std::string>());
    };
    if (!json.is_object() || !text("content")) {
        qCWarning(lcRecovery).noquote() << "恢复文件无法读取:" << m_path;
        return std::nullopt;
    }
    EditorRecoveryRecord record;
    record.noteId = text("noteId");
    record.content = *text("content");
    if (const auto tags = json.find("tags"); tags != json.end() && tags->is_array()) {
        for (const auto& tag : *tags) {
            if (tag.is_string()) {
                record.tags << QString::fromStdString(tag.get<std::string>());
            }
        }
    }
    if (const auto meta = json.find("meta"); meta != json.end() && meta->is_object()) {
        record.meta = *meta;
    }
    record.draftSpaceId = text("draftSpaceId");
    return record;
}

} // namespace mirt::editor

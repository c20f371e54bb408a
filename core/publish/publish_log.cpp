/*
 * Appends timestamped lines to a log file and goes on to a numbered part when the next line would
 * pass the size limit, with one mutex guarding the stream, size and part number.
 */
#include "publish/publish_log.h"

#include <QDateTime>

namespace vesko::publish {

PublishLog::PublishLog(std::filesystem::path folder, std::string prefix)
    : m_folder(std::move(folder)), m_prefix(std::move(prefix)), m_tag(sessionTag())
{
    std::lock_guard lock(m_mutex);
    openNext();
}

std::string PublishLog::sessionTag()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
}

void PublishLog::openNext()
{
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    std::string name = m_prefix + "-" + m_tag;
    if (m_part > 1) {
        name += "-" + std::to_string(m_part);
    }
    m_file = m_folder / (name + ".log");
    m_stream.close();
    m_stream.open(m_file, std::ios::app | std::ios::binary);
    // Opening appends, so a file already there counts with its present size.
    m_size = std::filesystem::exists(m_file) ? std::filesystem::file_size(m_file, ignored) : 0;
}

void PublishLog::write(const char* level, const std::string& message)
{
    std::string line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    line += ' ';
    line += level;
    line += ' ';
    for (const char c : message) {
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    line += '\n';
    std::lock_guard lock(m_mutex);
    // The size test lets a line longer than the limit go into an empty file instead of opening
    // part after part. The second part's name ends in "-2.log".
    if (m_size + line.size() > kMaxFileBytes && m_size > 0) {
        ++m_part;
        openNext();
    }
    m_stream << line;
    m_stream.flush();
    m_size += line.size();
}

std::filesystem::path PublishLog::currentFile() const
{
    std::lock_guard lock(m_mutex);
    return m_file;
}

} // namespace vesko::publish

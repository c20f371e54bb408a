/*
 * Keeps the recent search queries as one stored value. Every operation reads the whole list,
 * changes it in memory and writes it back, so no copy is held between calls. The list is stored
 * oldest first and turned round for display. Exceptions end in the log, and without a store the
 * history is empty and writes are dropped.
 */
#include "editor_tools/find/search_history_manager.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcSearchHistory, "mirt.editor_tools.search_history")

namespace mirt::editor_tools {

// The store keeps single values, so the list is held as a JSON array of texts.
QStringList SearchHistoryManager::readStored() const
{
    if (m_store == nullptr)
        return {};
    const std::optional<QString> stored = m_store->getString(kPreferenceKey);
    if (!stored)
        return {};
    // Text that is not valid JSON, or not an array, yields an empty array here, so a damaged value
    // reads as no history and the next added query replaces it.
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    QStringList entries;
    for (const QJsonValue& value : document.array()) {
        if (value.isString())
            entries.append(value.toString());
    }
    return entries;
}

void SearchHistoryManager::writeStored(const QStringList& entries)
{
    if (m_store == nullptr)
        return;
    m_store->setString(kPreferenceKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entries))
                                                             .toJson(QJsonDocument::Compact)));
}

void SearchHistoryManager::addHistory(const QString& query)
{
    const QString entry = query.trimmed();
    if (entry.isEmpty())
        return;
    try {
        QStringList entries = readStored();
        // Removing before appending moves a repeated query to the end: a, b, c plus a becomes b,
        // c, a.
        entries.removeOne(entry);
        entries.append(entry);
        // A new query on a full list makes 21 entries, and the oldest goes. The loop also shortens
        // a stored list that is longer than the limit.
        while (entries.size() > kMaxEntries)
            entries.removeFirst();
        writeStored(entries);
    } catch (...) {
        platform::Logging::logFailure(lcSearchHistory(),
                                      QStringLiteral("Saving the search history failed:"),
                                      std::current_exception());
    }
}

QStringList SearchHistoryManager::getHistory() const
{
    try {
        QStringList entries = readStored();
        std::reverse(entries.begin(), entries.end());
        return entries;
    } catch (...) {
        platform::Logging::logFailure(lcSearchHistory(),
                                      QStringLiteral("Reading the search history failed:"),
                                      std::current_exception());
        return {};
    }
}

void SearchHistoryManager::removeHistory(const QString& query)
{
    try {
        QStringList entries = readStored();
        // Nothing is written when no entry matched.
        if (entries.removeOne(query))
            writeStored(entries);
    } catch (...) {
        platform::Logging::logFailure(lcSearchHistory(),
                                      QStringLiteral("Deleting the search history failed:"),
                                      std::current_exception());
    }
}

} // namespace mirt::editor_tools

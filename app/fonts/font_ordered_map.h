#pragma once

#include <QString>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mirt::fonts {

// A map from text that keeps the order of its document (or of insertion). Two maps are equal
// when they hold equal values under equal keys, in whatever order.
template <typename V>
class FontOrderedMap final {
public:
    using Entry = std::pair<QString, V>;

    FontOrderedMap() = default;
    FontOrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry& entry : entries) {
            insertOrAssign(entry.first, entry.second);
        }
    }

    [[nodiscard]] const V* find(const QString& key) const
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }
    [[nodiscard]] bool contains(const QString& key) const { return find(key) != nullptr; }

    // Replaces the value of an existing key where it stands, else appends.
    void insertOrAssign(const QString& key, V value)
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.first == key; });
        if (it != m_entries.end()) {
            it->second = std::move(value);
        } else {
            m_entries.emplace_back(key, std::move(value));
        }
    }
    bool remove(const QString& key)
    {
        return std::erase_if(m_entries, [&](const Entry& e) { return e.first == key; }) > 0;
    }

    [[nodiscard]] auto begin() const { return m_entries.begin(); }
    [[nodiscard]] auto end() const { return m_entries.end(); }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    [[nodiscard]] bool isEmpty() const { return m_entries.empty(); }

    friend bool operator==(const FontOrderedMap& a, const FontOrderedMap& b)
    {
        if (a.m_entries.size() != b.m_entries.size()) {
            return false;
        }
        return std::all_of(a.m_entries.begin(), a.m_entries.end(), [&](const Entry& e) {
            const V* other = b.find(e.first);
            return other != nullptr && *other == e.second;
        });
    }

private:
    std::vector<Entry> m_entries;
};

} // namespace mirt::fonts

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

namespace mirt::preview {

// Built pages waiting to be served through "vesko://web-static/": a page is loaded by address
// rather than as inline HTML, which stops at 2 MB. Each page lives at a reserved address at
// the folder's root, so that relative addresses in it resolve against "vesko://web-static/",
// until its owner replaces or drops it. One per process; GUI thread only.
class PreviewPageStore final {
public:
    static constexpr const char* kPagePrefix = "__vesko-page-";

    [[nodiscard]] static PreviewPageStore& instance();

    // Keeps `html` and returns its address.
    [[nodiscard]] QUrl put(const QString& html);
    void remove(const QUrl& address);
    // The page at a web-static path such as "/__vesko-page-<id>.html"; none for other paths.
    [[nodiscard]] std::optional<QByteArray> find(const QString& path) const;
    [[nodiscard]] int size() const { return static_cast<int>(m_pages.size()); }

private:
    QHash<QString, QByteArray> m_pages;
};

} // namespace mirt::preview

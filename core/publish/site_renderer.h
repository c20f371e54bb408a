#pragma once

#include "publish/theme_package.h"
#include "store/store_records.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vesko::publish {

struct SitePage {
    std::string contentType;
    std::string body;
};

// Turns the notes of a site's space into pages. Notes are narrowed to the tags under the site's
// content tag root, whose sub-paths become folders ("ROOT/project/abc" puts a note in
// "project/abc/"); every folder has an index. A note's HTML comes from the core's Markdown
// renderer (raw HTML stays source) and is cached per note version, so a page after one note
// changed costs that note alone.
//
// Configuration keys: `config` (title, description, language, base_url), `default_template`,
// `folders` ({"<folder>": {"title", "template"}}), `inject_css` and `inject_js` (placed in every
// page as given) and `redirects` ({"<source page>": "<target page>"}).
//
// Thread-safe: the preview server renders from several connections at once.
class SiteRenderer final {
public:
    SiteRenderer(store::PublishSite site, std::shared_ptr<const ThemePackage> theme);

    // The page at a clean site path ("" is the root index); none when there is no such page.
    [[nodiscard]] std::optional<SitePage> page(const std::vector<store::PublishNote>& notes,
                                               const std::string& cleanPath);
    // Every page of the site by path (the export and the benchmark use it).
    [[nodiscard]] std::map<std::string, SitePage>
    renderAll(const std::vector<store::PublishNote>& notes);

    [[nodiscard]] const store::PublishSite& site() const { return m_site; }

    // The folder of a note under the root tag; none when no tag of it lies under the root.
    [[nodiscard]] static std::optional<std::string>
    folderOf(const std::vector<std::string>& tags, const std::optional<std::string>& root);

private:
    struct Entry {
        const store::PublishNote* note;
        std::string folder;
        std::string path;
    };
    struct Layout {
        std::vector<Entry> entries;
        std::map<std::string, const Entry*> byPath;
        std::map<std::string, std::vector<const Entry*>> byFolder;
        std::map<std::string, std::vector<std::string>> childFolders;
    };

    [[nodiscard]] Layout layout(const std::vector<store::PublishNote>& notes) const;
    [[nodiscard]] std::string noteHtml(const store::PublishNote& note);
    [[nodiscard]] SitePage notePage(const Entry& entry);
    [[nodiscard]] SitePage indexPage(const Layout& layout, const std::string& folder) const;
    // A page's title, the browser title made of it and the site's, and whether it is the
    // site's own title.
    [[nodiscard]] nlohmann::json pageValues(const std::string& title) const;
    [[nodiscard]] SitePage redirectPage(const std::string& from, const std::string& to) const;
    [[nodiscard]] std::string renderTemplate(const std::string& name, nlohmann::json context) const;
    [[nodiscard]] std::string folderTemplate(const std::string& folder,
                                             const std::string& fallback) const;

    store::PublishSite m_site;
    std::shared_ptr<const ThemePackage> m_theme;
    nlohmann::json m_config;
    nlohmann::json m_siteValues;
    std::map<std::string, std::string> m_redirects;

    struct CachedHtml {
        std::string version;
        std::string html;
    };
    std::mutex m_cacheMutex;
    std::map<std::string, CachedHtml> m_htmlCache;
};

} // namespace vesko::publish

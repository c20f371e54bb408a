/*
 * Turns a site's stored notes, its JSON configuration and a theme into finished pages, singly
 * through page or all at once through renderAll. Both rely on layout, which gives notes their
 * folders and file names and gathers the lists behind the folder indexes. The page builders fill a
 * JSON context, which renderTemplate completes with site-wide values before the theme's template
 * runs. Configuration and redirects are set in the constructor; the HTML cache changes afterwards,
 * under its mutex. Both entry points must agree on precedence: assets win over redirects, and
 * redirects over notes and indexes.
 */
#include "publish/site_renderer.h"

#include "markdown/markdown_html_renderer.h"
#include "markdown/text_encoding.h"
#include "publish/site_path.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

namespace vesko::publish {

namespace {

// Trims whitespace at both ends but slashes just at the end: " ROOT/ " becomes "ROOT", while
// "/ROOT" keeps its slash.
std::string trimmedRoot(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n/");
    if (last == std::string_view::npos || last < first) {
        return {};
    }
    return std::string(text.substr(first, last - first + 1));
}

// Keeps ASCII letters and digits and turns a run of other bytes into one dash. In "Hello, World!"
// the comma adds the dash, the space finds it already there and the one from "!" is trimmed,
// giving "hello-world".
std::string slugOf(const store::PublishNote& note)
{
    std::string slug;
    for (const char c : note.title) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 && u < 0x80) {
            slug.push_back(static_cast<char>(std::tolower(u)));
        } else if (!slug.empty() && slug.back() != '-') {
            slug.push_back('-');
        }
    }
    while (!slug.empty() && slug.back() == '-') {
        slug.pop_back();
    }
    if (slug.size() > 80) {
        slug.resize(80);
    }
    // A title without ASCII letters or digits leaves nothing, and "index" would collide with the
    // folder's own index.html, so the start of the note's id is used.
    if (slug.empty() || slug == "index") {
        slug = note.id.substr(0, 8);
    }
    return slug;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

std::string textValue(const nlohmann::json& object, const char* key)
{
    if (object.is_object()) {
        if (const auto found = object.find(key); found != object.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return {};
}

std::string contentTypeOf(const std::string& path)
{
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".json", "application/json"},
        {".svg", "image/svg+xml"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"},
        {".woff2", "font/woff2"}, {".woff", "font/woff"}, {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"}};
    // The last dot may belong to a folder: "v1.2/readme" yields ".2/readme", which matches no
    // entry and gets the generic type.
    const auto dot = path.rfind('.');
    if (dot != std::string::npos) {
        std::string extension = path.substr(dot);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (const auto found = kTypes.find(extension); found != kTypes.end()) {
            return found->second;
        }
    }
    return "application/octet-stream";
}

// A page path a link may name: clean, and an ".html" file (a folder means its index).
std::optional<std::string> pagePath(const std::string& text)
{
    auto clean = SitePath::clean(text);
    if (!clean) {
        return std::nullopt;
    }
    // Testing for an empty result first keeps back() away from an empty text. "docs/" cleans to
    // "docs" and becomes "docs/index.html".
    if (clean->empty() || text.back() == '/') {
        *clean = joinPath(*clean, "index.html");
    }
    return clean;
}

// What a reader sees of an HTML fragment: tags dropped, the renderer's entities decoded,
// whitespace runs as one space, trimmed.
std::string visibleTextOf(std::string_view html)
{
    static const std::map<std::string_view, std::string_view> kEntities = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
    std::string text;
    // A whitespace run is only remembered and written once more text follows, which trims the end;
    // a run before the first character is forgotten, which trims the start.
    bool space = false;
    for (std::size_t at = 0; at < html.size();) {
        const char c = html[at];
        if (c == '<') {
            const auto close = html.find('>', at);
            at = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            space = !text.empty();
            ++at;
            continue;
        }
        if (space) {
            text.push_back(' ');
            space = false;
        }
        if (c == '&') {
            // An entity is decoded once and skipped whole, so an escaped ampersand followed by
            // "lt;" doesn't turn into "<".
            const auto entity = std::find_if(kEntities.begin(), kEntities.end(), [&](const auto& e) {
                return html.substr(at, e.first.size()) == e.first;
            });
            if (entity != kEntities.end()) {
                text += entity->second;
                at += entity->first.size();
                continue;
            }
        }
        text.push_back(c);
        ++at;
    }
    return text;
}

// Where the first heading element of rendered note HTML starts and ends (with its line break).
// Raw HTML never passes the renderer, so every "<hN" in its output is a heading it made.
std::optional<std::pair<std::size_t, std::size_t>> firstHeadingOf(const std::string& html)
{
    for (auto at = html.find("<h"); at != std::string::npos; at = html.find("<h", at + 2)) {
        const char level = at + 3 < html.size() ? html[at + 2] : '\0';
        const char after = at + 3 < html.size() ? html[at + 3] : '\0';
        if (level < '1' || level > '6' || (after != '>' && after != ' ')) {
            continue;
        }
        const std::string close = std::string("</h") + level + ">";
        auto end = html.find(close, at);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        end += close.size();
        if (end < html.size() && html[end] == '\n') {
            ++end;
        }
        return std::pair{at, end};
    }
    return std::nullopt;
}

// The note's HTML without its first heading when that heading reads as the title: the theme
// shows the title itself, and the title was most likely taken from that very heading.
std::string withoutTitleHeading(std::string html, const std::string& title)
{
    const auto heading = firstHeadingOf(html);
    if (!heading) {
        return html;
    }
    const std::string text = visibleTextOf(
        std::string_view(html).substr(heading->first, heading->second - heading->first));
    // A heading without readable text, such as one holding just an image, can't repeat the title
    // and is kept.
    if (text.empty()) {
        return html;
    }
    // The title is the heading's source line: it matches as written ("**Bold** move") or as
    // that line reads once made a heading (emphasis, entities, closing "#"s gone).
    const bool same =
        text == visibleTextOf(SiteTemplate::escapeHtml(title)) ||
        text == visibleTextOf(markdown::MarkdownHtmlRenderer::render(
                    markdown::toUtf16("# " + title), {.sourceOffsets = false}));
    if (same) {
        html.erase(heading->first, heading->second - heading->first);
    }
    return html;
}

} // namespace

SiteRenderer::SiteRenderer(store::PublishSite site, std::shared_ptr<const ThemePackage> theme)
    : m_site(std::move(site)), m_theme(std::move(theme))
{
    // With exceptions off, broken JSON gives a discarded value; that and any non-object become an
    // empty object, which the lookups here and in later methods count on.
    m_config = nlohmann::json::parse(m_site.configJson, nullptr, false);
    if (!m_config.is_object()) {
        m_config = nlohmann::json::object();
    }
    // Title, description, language and base_url come from the nested "config" when that key
    // exists, otherwise from the top level. The other settings are read from the top level in both
    // cases.
    const nlohmann::json& config = m_config.contains("config") ? m_config["config"] : m_config;
    std::string title = textValue(config, "title");
    m_siteValues = {{"title", title.empty() ? m_site.title : title},
                    {"description", textValue(config, "description")},
                    {"language", textValue(config, "language").empty()
                                     ? std::string("en")
                                     : textValue(config, "language")},
                    {"base_url", textValue(config, "base_url")}};
    if (const auto redirects = m_config.find("redirects");
        redirects != m_config.end() && redirects->is_object()) {
        for (const auto& [from, to] : redirects->items()) {
            // Both ends are normalised, so redirects are keyed by the clean form that page looks
            // up: "old/" is stored as "old/index.html". A pair that can't be used is skipped
            // without affecting the others.
            const auto source = pagePath(from);
            if (!to.is_string() || !source || source->empty()) {
                continue;
            }
            if (const auto target = pagePath(to.get<std::string>())) {
                m_redirects[*source] = *target;
            }
        }
    }
}

// An empty string puts the note in the site's root folder, while no value leaves it out of the
// site. Without a root tag, notes all land in the root folder. Otherwise the first tag at or under
// the root decides.
std::optional<std::string> SiteRenderer::folderOf(const std::vector<std::string>& tags,
                                                  const std::optional<std::string>& root)
{
    const std::string rootPath = root ? trimmedRoot(*root) : std::string();
    if (rootPath.empty()) {
        return std::string();
    }
    for (const std::string& tag : tags) {
        const std::string path = trimmedRoot(tag);
        std::string rest;
        if (path == rootPath) {
            return std::string();
        }
        // The slash test keeps "ROOTS/x" from counting as under "ROOT". For "ROOT/project/abc" the
        // cut falls at 5 and leaves "project/abc".
        if (path.size() > rootPath.size() && path.compare(0, rootPath.size(), rootPath) == 0 &&
            path[rootPath.size()] == '/') {
            rest = path.substr(rootPath.size() + 1);
        } else {
            continue;
        }
        std::string folder;
        std::size_t start = 0;
        while (start <= rest.size()) {
            const std::size_t end = std::min(rest.find('/', start), rest.size());
            const std::string part = rest.substr(start, end - start);
            // Doubled slashes add no empty folder, and a ".." part becomes "_", so a tag can't
            // climb to a parent folder.
            if (!part.empty()) {
                folder = joinPath(folder, SitePath::segment(part));
            }
            start = end + 1;
        }
        return folder;
    }
    return std::nullopt;
}

// The result points into the caller's notes and into its own entries, so the notes have to outlive
// it and entries must not grow once byPath and byFolder are being filled.
SiteRenderer::Layout SiteRenderer::layout(const std::vector<store::PublishNote>& notes) const
{
    Layout result;
    result.entries.reserve(notes.size());
    std::set<std::string> taken;
    // Redirect sources are claimed first because a redirect wins at its path; a note wanting that
    // name gets one with its id and stays reachable.
    for (const auto& [source, target] : m_redirects) {
        taken.insert(source);
    }
    for (const store::PublishNote& note : notes) {
        const auto folder = folderOf(note.tags, m_site.contentTagRoot);
        if (!folder) {
            continue;
        }
        std::string path = joinPath(*folder, slugOf(note) + ".html");
        // The first of several notes with the same slug in a folder keeps the short name, so the
        // order of the notes affects their addresses: "plan.html" first, then "plan-" with eight
        // characters of the id.
        if (!taken.insert(path).second) {
            path = joinPath(*folder, slugOf(note) + "-" + note.id.substr(0, 8) + ".html");
            taken.insert(path);
        }
        result.entries.push_back({&note, *folder, path});
    }
    // Creates the root's list up front, so a site without notes still has a root index.
    result.byFolder[""];
    for (const Entry& entry : result.entries) {
        result.byPath[entry.path] = &entry;
        result.byFolder[entry.folder].push_back(&entry);
        // Every ancestor folder gets an index that links down to its children.
        std::string child = entry.folder;
        // For a note in "a/b" the first round files "a/b" under "a" and the second files "a" under
        // the root; then child is empty and the climb ends.
        while (!child.empty()) {
            const auto slash = child.rfind('/');
            const std::string parent = slash == std::string::npos ? "" : child.substr(0, slash);
            auto& children = result.childFolders[parent];
            if (std::find(children.begin(), children.end(), child) == children.end()) {
                children.push_back(child);
            }
            // A folder holding just subfolders needs a list too, since page and renderAll take the
            // existing folders from byFolder.
            result.byFolder[child];
            child = parent;
        }
    }
    for (auto& [folder, entries] : result.byFolder) {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
            return a->note->title < b->note->title;
        });
    }
    for (auto& [folder, children] : result.childFolders) {
        std::sort(children.begin(), children.end());
    }
    return result;
}

std::string SiteRenderer::noteHtml(const store::PublishNote& note)
{
    // The title is part of the version because withoutTitleHeading depends on it: after a rename,
    // unchanged content can lose or regain its heading.
    const std::string version =
        std::to_string(note.updatedMs) + ":" + note.historyId + ":" + note.title;
    {
        std::lock_guard lock(m_cacheMutex);
        if (const auto found = m_htmlCache.find(note.id);
            found != m_htmlCache.end() && found->second.version == version) {
            return found->second.html;
        }
    }
    // Rendering runs without the lock, so a long note doesn't hold up other threads. Two threads
    // may render the same note at once; the later result stays in the cache.
    std::string html = withoutTitleHeading(
        markdown::MarkdownHtmlRenderer::render(markdown::toUtf16(note.content),
                                               {.sourceOffsets = false}),
        note.title);
    std::lock_guard lock(m_cacheMutex);
    m_htmlCache[note.id] = {version, html};
    return html;
}

// Note pages and the index of their folder both ask here, so one configured template replaces
// both. The key has to match exactly; subfolders don't inherit it.
std::string SiteRenderer::folderTemplate(const std::string& folder,
                                         const std::string& fallback) const
{
    if (const auto folders = m_config.find("folders");
        folders != m_config.end() && folders->is_object() && folders->contains(folder)) {
        const std::string name = textValue((*folders)[folder], "template");
        if (!name.empty()) {
            return name;
        }
    }
    return fallback;
}

// An unknown name falls back to "page", so the theme has to supply that template. The context
// belongs to this call, and the shared keys set here replace entries of the same name.
std::string SiteRenderer::renderTemplate(const std::string& name, nlohmann::json context) const
{
    const SiteTemplate* found = m_theme->templateNamed(name);
    if (found == nullptr) {
        found = m_theme->templateNamed("page");
    }
    context["site"] = m_siteValues;
    context["inject_css"] = textValue(m_config, "inject_css");
    context["inject_js"] = textValue(m_config, "inject_js");
    return found->render(context);
}

SitePage SiteRenderer::notePage(const Entry& entry)
{
    std::string fallback = textValue(m_config, "default_template");
    if (fallback.empty()) {
        fallback = "page";
    }
    nlohmann::json context;
    context["page"] = pageValues(entry.note->title);
    // Merging keeps the title fields from pageValues; assigning a new object would drop them.
    context["page"].update({{"content", noteHtml(*entry.note)},
                            {"path", entry.path},
                            {"folder", entry.folder},
                            {"root", SitePath::rootPrefix(entry.path)}});
    return {"text/html; charset=utf-8",
            renderTemplate(folderTemplate(entry.folder, fallback), std::move(context))};
}

nlohmann::json SiteRenderer::pageValues(const std::string& title) const
{
    // The top index is titled like the site by default; naming it twice in the browser's
    // title or on the page says nothing more.
    const std::string& siteTitle = m_siteValues["title"].get_ref<const std::string&>();
    const bool repeats = !title.empty() && title == siteTitle;
    std::string documentTitle = title;
    // A page "Plan" on the site "Notes" gets "Plan · Notes". An empty title or one equal to the
    // site's gives the site title alone.
    if (title.empty() || repeats) {
        documentTitle = siteTitle;
    } else if (!siteTitle.empty()) {
        documentTitle += " · " + siteTitle;
    }
    return {{"title", title}, {"document_title", documentTitle}, {"repeats_site_title", repeats}};
}

SitePage SiteRenderer::indexPage(const Layout& layout, const std::string& folder) const
{
    const std::string path = joinPath(folder, "index.html");
    std::string title = m_siteValues["title"].get<std::string>();
    if (!folder.empty()) {
        title = folder.substr(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
    }
    if (const auto folders = m_config.find("folders");
        folders != m_config.end() && folders->is_object() && folders->contains(folder)) {
        const std::string configured = textValue((*folders)[folder], "title");
        if (!configured.empty()) {
            title = configured;
        }
    }
    nlohmann::json items = nlohmann::json::array();
    // Links are relative to the index page, so the folder and its slash are cut off: for "project"
    // the prefix is 8 and "project/a.html" becomes "a.html". The root has no slash to skip.
    const std::size_t prefix = folder.empty() ? 0 : folder.size() + 1;
    if (const auto found = layout.byFolder.find(folder); found != layout.byFolder.end()) {
        for (const Entry* entry : found->second) {
            items.push_back({{"title", entry->note->title}, {"href", entry->path.substr(prefix)}});
        }
    }
    nlohmann::json folders = nlohmann::json::array();
    if (const auto found = layout.childFolders.find(folder); found != layout.childFolders.end()) {
        for (const std::string& child : found->second) {
            const std::string name = child.substr(prefix);
            folders.push_back({{"title", name}, {"href", name + "/index.html"}});
        }
    }
    nlohmann::json context;
    context["page"] = pageValues(title);
    context["page"].update(
        {{"path", path}, {"folder", folder}, {"root", SitePath::rootPrefix(path)}});
    context["items"] = std::move(items);
    context["folders"] = std::move(folders);
    return {"text/html; charset=utf-8",
            renderTemplate(folderTemplate(folder, "index"), std::move(context))};
}

SitePage SiteRenderer::redirectPage(const std::string& from, const std::string& to) const
{
    // Targets are stored relative to the site's root, but browsers resolve them against the old
    // page: "old/a.html" to "b.html" gives "../b.html". Escaping is needed because the link lands
    // in attributes and in text.
    const std::string href = SiteTemplate::escapeHtml(SitePath::rootPrefix(from) + to);
    return {"text/html; charset=utf-8",
            "<!doctype html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
            "content=\"0; url=" +
                href + "\"><link rel=\"canonical\" href=\"" + href +
                "\"></head><body><a href=\"" + href + "\">" + href + "</a></body></html>\n"};
}

std::optional<SitePage> SiteRenderer::page(const std::vector<store::PublishNote>& notes,
                                           const std::string& cleanPath)
{
    // Assets come first to match renderAll, which writes them last over any page at the same path.
    // The lookup key omits the 7 characters of "assets/".
    if (cleanPath.rfind("assets/", 0) == 0) {
        const auto& assets = m_theme->assets();
        if (const auto found = assets.find(cleanPath.substr(7)); found != assets.end()) {
            return SitePage{contentTypeOf(cleanPath), found->second};
        }
        return std::nullopt;
    }
    if (const auto redirect = m_redirects.find(cleanPath); redirect != m_redirects.end()) {
        return redirectPage(cleanPath, redirect->second);
    }
    // The layout is rebuilt on each call that gets here, so new or retagged notes show up without
    // any invalidation; just the note HTML is cached.
    const Layout site = layout(notes);
    if (const auto found = site.byPath.find(cleanPath); found != site.byPath.end()) {
        return notePage(*found->second);
    }
    std::string folder = cleanPath;
    if (folder == "index.html") {
        folder.clear();
    } else if (folder.size() > 11 && folder.ends_with("/index.html")) {
        // Eleven is the length of "/index.html": "project/index.html" becomes "project", the key
        // in byFolder. A path naming the folder itself passes unchanged and reaches the same
        // index.
        folder.resize(folder.size() - 11);
    }
    if (site.byFolder.contains(folder)) {
        return indexPage(site, folder);
    }
    return std::nullopt;
}

std::map<std::string, SitePage>
SiteRenderer::renderAll(const std::vector<store::PublishNote>& notes)
{
    const Layout site = layout(notes);
    std::map<std::string, SitePage> pages;
    for (const Entry& entry : site.entries) {
        pages[entry.path] = notePage(entry);
    }
    for (const auto& [folder, entries] : site.byFolder) {
        pages[joinPath(folder, "index.html")] = indexPage(site, folder);
    }
    // Later writes replace earlier ones, so this has to follow the indexes: a redirect from a
    // folder's index.html takes over, just as page checks redirects before the layout.
    for (const auto& [from, to] : m_redirects) {
        pages[from] = redirectPage(from, to);
    }
    for (const auto& [path, bytes] : m_theme->assets()) {
        pages["assets/" + path] = {contentTypeOf(path), bytes};
    }
    return pages;
}

} // namespace vesko::publish

/*
 * Loads a theme into memory as a name, a map of parsed templates and a map of asset bytes. The
 * data comes either from the strings below or from a folder on disk, and resolve() chooses between
 * them, unpacking an archive into a folder first. Once loaded, a theme is handed out as const and
 * its files are not read again. Template lookup falls back to the built-in theme one name at a
 * time, so a theme may bring just some of its templates.
 */
#include "publish/theme_package.h"

#include "publish/site_path.h"
#include "publish/theme_archive.h"

#include <vesko/yaml/bounded_yaml.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vesko::publish {

namespace {

// Opens the body and html elements that kPaperFoot closes, so the two must be used as a pair
// around a page. The injected CSS and JS stand in triple braces because HTML escaping would turn a
// ">" or a quote in them into an entity; titles and descriptions are plain text and are escaped.
constexpr const char* kPaperHead = R"(<!doctype html>
<html lang="{{ site.language }}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{ page.document_title }}</title>
{{#if site.description}}<meta name="description" content="{{ site.description }}">{{/if}}
<link rel="stylesheet" href="{{ page.root }}assets/paper.css">
{{#if inject_css}}<style>{{{ inject_css }}}</style>{{/if}}
</head>
<body>
<header class="site-header"><a href="{{ page.root }}index.html">{{ site.title }}</a></header>
)";

constexpr const char* kPaperFoot = R"(<footer class="site-footer">{{ site.description }}</footer>
{{#if inject_js}}<script>{{{ inject_js }}}</script>{{/if}}
</body>
</html>
)";

constexpr const char* kPaperPage = R"(<main class="page">
<h1 class="page-title">{{ page.title }}</h1>
<article class="markdown-body">{{{ page.content }}}</article>
</main>
)";

// The header already names the site: the top index, titled like it, gets no heading of its own.
constexpr const char* kPaperIndex = R"(<main class="index">
{{#if page.repeats_site_title}}{{else}}<h1 class="page-title">{{ page.title }}</h1>{{/if}}
{{#if folders}}<ul class="folders">{{#each folders}}<li><a href="{{ href }}">{{ title }}</a></li>{{/each}}</ul>{{/if}}
<ul class="pages">{{#each items}}<li><a href="{{ href }}">{{ title }}</a></li>{{/each}}</ul>
</main>
)";

// Served under the name kPaperHead links to, so the key in builtIn() and that link must change
// together.
constexpr const char* kPaperCss = R"(body{max-width:46rem;margin:0 auto;padding:1.5rem;font:16px/1.6 system-ui,sans-serif;color:#222;background:#fdfcf8}
a{color:#2a5db0}
.site-header{font-weight:600;margin-bottom:2rem}
.site-header a{color:inherit;text-decoration:none}
.page-title{font-size:1.8rem;margin:0 0 1rem}
pre{background:#f3f1ea;padding:.8rem;overflow:auto}
table{border-collapse:collapse}td,th{border:1px solid #ddd;padding:.3rem .6rem}
.site-footer{margin-top:3rem;color:#777;font-size:.85rem}
)";

std::string readWholeFile(const std::filesystem::path& file, std::uintmax_t cap)
{
    std::error_code error;
    // The size is asked before anything is read, so an oversized file is turned away without being
    // loaded. A file of exactly the cap passes.
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > cap) {
        throw std::runtime_error("theme file too large or unreadable: " + file.filename().string());
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void refuseLink(const std::filesystem::directory_entry& entry)
{
    // is_regular_file() and is_directory() follow links, so a link to a file elsewhere would pass
    // as a regular file without the is_symlink() test.
    if (entry.is_symlink() || (!entry.is_regular_file() && !entry.is_directory())) {
        throw std::runtime_error("theme holds a link or special file: " +
                                 entry.path().filename().string());
    }
}

} // namespace

std::shared_ptr<const ThemePackage> ThemePackage::builtIn()
{
    // Built on the first call and then shared by all callers. templateNamed() recognises the
    // built-in theme by this one address, so a new object on each call would break it.
    static const std::shared_ptr<const ThemePackage> paper = [] {
        auto theme = std::make_shared<ThemePackage>();
        theme->m_name = kBuiltInName;
        theme->m_templates["page"] = std::make_shared<SiteTemplate>(
            std::string(kPaperHead) + kPaperPage + kPaperFoot);
        theme->m_templates["index"] = std::make_shared<SiteTemplate>(
            std::string(kPaperHead) + kPaperIndex + kPaperFoot);
        theme->m_assets["paper.css"] = kPaperCss;
        return theme;
    }();
    return paper;
}

std::shared_ptr<const ThemePackage> ThemePackage::fromFolder(const std::filesystem::path& folder)
{
    if (std::filesystem::is_symlink(folder) || !std::filesystem::is_directory(folder)) {
        throw std::runtime_error("theme folder not found: " + folder.string());
    }
    auto theme = std::make_shared<ThemePackage>();
    const std::filesystem::path manifest = folder / "theme.yaml";
    if (std::filesystem::is_symlink(manifest) || !std::filesystem::is_regular_file(manifest)) {
        throw std::runtime_error("theme has no theme.yaml");
    }
    try {
        const YAML::Node yaml = vesko::yaml::load(readWholeFile(manifest, 64 * 1024));
        // A missing name becomes empty text here, so it meets the same refusal below as a name
        // left blank.
        theme->m_name = yaml["name"] ? yaml["name"].as<std::string>() : std::string();
    } catch (const YAML::Exception& error) {
        throw std::runtime_error(std::string("theme.yaml is malformed: ") + error.what());
    } catch (const vesko::yaml::YamlRefused& refused) {
        throw std::runtime_error(std::string("theme.yaml was not read: ") + refused.what());
    }
    if (theme->m_name.empty()) {
        throw std::runtime_error("theme.yaml has no name");
    }
    const std::filesystem::path templates = folder / "templates";
    // The folder is optional: without it the map stays empty and lookups reach the built-in
    // templates. Only its top level is read, and files other than .html are passed over.
    if (std::filesystem::is_directory(templates) && !std::filesystem::is_symlink(templates)) {
        for (const auto& entry : std::filesystem::directory_iterator(templates)) {
            refuseLink(entry);
            if (!entry.is_regular_file() || entry.path().extension() != ".html") {
                continue;
            }
            // The stem is the lookup key: "page.html" is found as "page".
            const std::string name = entry.path().stem().string();
            try {
                theme->m_templates[name] = std::make_shared<SiteTemplate>(
                    readWholeFile(entry.path(), SiteTemplate::kMaxTemplateBytes));
            } catch (const std::runtime_error& error) {
                // Size and parse errors do not say which template they concern, so the name is put
                // in front.
                throw std::runtime_error("theme template " + name + ".html: " + error.what());
            }
        }
    }
    const std::filesystem::path assets = folder / "assets";
    if (std::filesystem::is_directory(assets) && !std::filesystem::is_symlink(assets)) {
        std::uintmax_t total = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
            refuseLink(entry);
            if (!entry.is_regular_file()) {
                continue;
            }
            // The key is the path below assets/ with forward slashes on every platform, as in
            // "img/logo.png".
            const auto relative =
                SitePath::clean(std::filesystem::relative(entry.path(), assets).generic_string());
            // Tested before the insert: with 2000 assets held, the next file is refused.
            if (!relative || theme->m_assets.size() >= kMaxAssets) {
                throw std::runtime_error("theme has too many or badly named assets");
            }
            std::string bytes = readWholeFile(entry.path(), kMaxAssetBytes);
            // Counted before the move below, after which the size of bytes can no longer be relied
            // on.
            total += bytes.size();
            if (total > kMaxTotalBytes) {
                throw std::runtime_error("theme assets are too large");
            }
            theme->m_assets[*relative] = std::move(bytes);
        }
    }
    return theme;
}

std::shared_ptr<const ThemePackage>
ThemePackage::resolve(const std::string& expression, const std::optional<std::string>& packagePath,
                      const std::filesystem::path& themesCache, bool fresh)
{
    if (packagePath && !packagePath->empty()) {
        const std::filesystem::path package(*packagePath);
        // A folder is read in place, so the cache and `fresh` play no part. Any other path is
        // taken for an archive, and a missing one fails when unpack() tries to hash it.
        if (std::filesystem::is_directory(package)) {
            return fromFolder(package);
        }
        return fromFolder(ThemeArchive::unpack(package, themesCache, fresh));
    }
    // The registry reference may leave out the owner and add a version: "paper",
    // "tarbek/paper@1.2.0" name the built-in theme as well.
    const std::string base = expression.substr(0, expression.find('@'));
    // Without an "@", find() gives npos and substr() keeps the whole text. The version is dropped
    // unread, and an empty expression also means the built-in theme.
    if (expression.empty() || base == kBuiltInName || base == "paper") {
        return builtIn();
    }
    throw std::runtime_error("theme not found: " + expression);
}

// The pointer belongs to the theme and must not outlive it. It is null when neither this theme nor
// the built-in one has the name, so callers have to check.
const SiteTemplate* ThemePackage::templateNamed(const std::string& name) const
{
    if (const auto found = m_templates.find(name); found != m_templates.end()) {
        return found->second.get();
    }
    // Stops the fallback at the built-in theme, which would otherwise ask itself for a missing
    // name without end.
    if (this != builtIn().get()) {
        return builtIn()->templateNamed(name);
    }
    return nullptr;
}

} // namespace vesko::publish

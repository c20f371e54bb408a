#pragma once

#include "publish/site_template.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vesko::publish {

// A site theme: data only. `theme.yaml` names it, `templates/page.html` lays out a note and
// `templates/index.html` a folder's index, `assets/` holds files served under "assets/".
// Nothing in a theme is ever run by the core; templates only fill in values.
class ThemePackage final {
public:
    static constexpr const char* kBuiltInName = "tarbek/paper";
    static constexpr std::size_t kMaxAssets = 2000;
    static constexpr std::uintmax_t kMaxAssetBytes = 16 * 1024 * 1024;
    static constexpr std::uintmax_t kMaxTotalBytes = 64 * 1024 * 1024;

    // The theme compiled into the core, available offline.
    [[nodiscard]] static std::shared_ptr<const ThemePackage> builtIn();
    // Reads an unpacked theme; refuses symlinks, oversized files and bad templates.
    [[nodiscard]] static std::shared_ptr<const ThemePackage>
    fromFolder(const std::filesystem::path& folder);
    // The theme of a site: the package at `packagePath` (an archive, unpacked under
    // `themesCache`, or a folder) when given, else the built-in theme named by the expression
    // ("tarbek/paper" or "paper", with or without "@version"). Throws "theme not found:
    // <expression>" for any other name: the caller installs those. `fresh` unpacks again.
    [[nodiscard]] static std::shared_ptr<const ThemePackage>
    resolve(const std::string& expression, const std::optional<std::string>& packagePath,
            const std::filesystem::path& themesCache, bool fresh = false);

    [[nodiscard]] const std::string& name() const { return m_name; }
    // The template, or the built-in theme's one of that name when this theme has none.
    [[nodiscard]] const SiteTemplate* templateNamed(const std::string& name) const;
    [[nodiscard]] const std::map<std::string, std::string>& assets() const { return m_assets; }

private:
    std::string m_name;
    std::map<std::string, std::shared_ptr<const SiteTemplate>> m_templates;
    std::map<std::string, std::string> m_assets;
};

} // namespace vesko::publish

#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::publish {

// A theme's page template. The language is small and never runs code:
//
//   {{ a.b }}            the value, HTML-escaped
//   {{{ a.b }}}          the value as it is (for HTML the site itself produced)
//   {{#if a}} … {{else}} … {{/if}}
//   {{#each list}} … {{/each}}   inside, names are looked up on the item first; "this" is it
//
// Parsing checks the nesting; rendering is linear in the output.
class SiteTemplate final {
public:
    static constexpr std::size_t kMaxTemplateBytes = 512 * 1024;
    static constexpr int kMaxNesting = 32;

    // Throws std::runtime_error naming what is malformed.
    explicit SiteTemplate(std::string_view text);
    ~SiteTemplate();
    SiteTemplate(SiteTemplate&&) noexcept;
    SiteTemplate& operator=(SiteTemplate&&) noexcept;

    [[nodiscard]] std::string render(const nlohmann::json& context) const;

    [[nodiscard]] static std::string escapeHtml(std::string_view text);

    struct Node;

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
};

} // namespace vesko::publish

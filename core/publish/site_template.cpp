/*
 * Parses a small brace-based template language into a tree and renders it against JSON data. The
 * constructor reads the text once and reports syntax errors as exceptions, so render works on a
 * finished tree. Rendering walks the nodes recursively and resolves names through a stack of
 * scopes, which grows while an each block runs through its items. It keeps its state in local
 * variables and leaves the tree unchanged, so one template can serve several renders at once.
 */
#include "publish/site_template.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace vesko::publish {

// For an if block, children is the part before else and otherwise the part after it; an each block
// uses children alone.
struct SiteTemplate::Node {
    enum class Kind { Text, Value, Raw, If, Each };
    Kind kind = Kind::Text;
    std::string text; // literal text, or the looked-up name
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Node>> otherwise;
};

namespace {

using Node = SiteTemplate::Node;
using Scopes = std::vector<const nlohmann::json*>;

std::string trimTag(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Searches from the innermost scope outwards, and a dotted name has to resolve fully within one
// scope. Inside an each over items, "title" finds the item's own, while "site.title" fails there
// and is found in the outer context. A name found nowhere gives nullptr, which truthy and asText
// accept.
const nlohmann::json* lookUp(const Scopes& scopes, const std::string& name)
{
    if (name == "this") {
        return scopes.back();
    }
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        const nlohmann::json* value = *scope;
        std::size_t start = 0;
        bool found = true;
        while (start <= name.size()) {
            const std::size_t end = std::min(name.find('.', start), name.size());
            const std::string key = name.substr(start, end - start);
            if (!value->is_object() || !value->contains(key)) {
                found = false;
                break;
            }
            value = &(*value)[key];
            start = end + 1;
        }
        if (found) {
            return value;
        }
    }
    return nullptr;
}

// Zero, null, missing names and empty text, lists or objects count as false; the text "0" is true
// because just its length matters.
bool truthy(const nlohmann::json* value)
{
    if (value == nullptr || value->is_null()) {
        return false;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_string()) {
        return !value->get_ref<const std::string&>().empty();
    }
    if (value->is_array() || value->is_object()) {
        return !value->empty();
    }
    if (value->is_number()) {
        return value->get<double>() != 0.0;
    }
    return true;
}

// Lists and objects print nothing; numbers and booleans print in JSON form, such as 3 or true.
std::string asText(const nlohmann::json* value)
{
    if (value == nullptr || value->is_null()) {
        return {};
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (value->is_array() || value->is_object()) {
        return {};
    }
    return value->dump();
}

void renderNodes(const std::vector<std::unique_ptr<Node>>& nodes, Scopes& scopes,
                 std::string& out)
{
    for (const auto& node : nodes) {
        switch (node->kind) {
        case Node::Kind::Text:
            out += node->text;
            break;
        case Node::Kind::Value:
            out += SiteTemplate::escapeHtml(asText(lookUp(scopes, node->text)));
            break;
        case Node::Kind::Raw:
            // Raw output suits ready-made HTML such as a page's content, whose tags would show up
            // as text if escaped.
            out += asText(lookUp(scopes, node->text));
            break;
        case Node::Kind::If:
            renderNodes(truthy(lookUp(scopes, node->text)) ? node->children : node->otherwise,
                        scopes, out);
            break;
        case Node::Kind::Each: {
            const nlohmann::json* list = lookUp(scopes, node->text);
            // A missing name or a value that isn't a list renders nothing. Push and pop have to
            // stay paired, or names after the loop would resolve against the last item.
            if (list != nullptr && list->is_array()) {
                for (const auto& item : *list) {
                    scopes.push_back(&item);
                    renderNodes(node->children, scopes, out);
                    scopes.pop_back();
                }
            }
            break;
        }
        }
    }
}

} // namespace

SiteTemplate::SiteTemplate(std::string_view text)
{
    if (text.size() > kMaxTemplateBytes) {
        throw std::runtime_error("template too large");
    }
    struct Open {
        Node* node;
        bool inElse;
    };
    std::vector<Open> open;
    // Picks the list that new nodes join: the top level or the current branch of the innermost
    // open block. It is called anew for each node because open and inElse change as tags are read.
    const auto target = [&]() -> std::vector<std::unique_ptr<Node>>& {
        if (open.empty()) {
            return m_nodes;
        }
        return open.back().inElse ? open.back().node->otherwise : open.back().node->children;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t tag = text.find("{{", at);
        // Adjacent tags add no empty literal; without a further tag, the rest of the text becomes
        // the last one.
        if (tag != at) {
            auto literal = std::make_unique<Node>();
            literal->text = std::string(text.substr(at, tag == std::string_view::npos
                                                            ? std::string_view::npos
                                                            : tag - at));
            target().push_back(std::move(literal));
            if (tag == std::string_view::npos) {
                break;
            }
        }
        const bool raw = text.substr(tag, 3) == "{{{";
        const std::string_view closer = raw ? "}}}" : "}}";
        const std::size_t bodyStart = tag + (raw ? 3 : 2);
        const std::size_t end = text.find(closer, bodyStart);
        if (end == std::string_view::npos) {
            throw std::runtime_error("unclosed {{ in template");
        }
        const std::string body = trimTag(text.substr(bodyStart, end - bodyStart));
        at = end + closer.size();
        auto node = std::make_unique<Node>();
        if (raw) {
            node->kind = Node::Kind::Raw;
            node->text = body;
        } else if (body.rfind("#if ", 0) == 0 || body.rfind("#each ", 0) == 0) {
            // Limiting the nesting also bounds the recursion of renderNodes, which goes one call
            // deeper per block.
            if (static_cast<int>(open.size()) >= kMaxNesting) {
                throw std::runtime_error("template nested too deeply");
            }
            const bool isIf = body[1] == 'i';
            node->kind = isIf ? Node::Kind::If : Node::Kind::Each;
            node->text = trimTag(body.substr(isIf ? 4 : 6));
            // The pointer survives the move, because just ownership passes to the vector while the
            // node stays where it is on the heap.
            Node* opened = node.get();
            target().push_back(std::move(node));
            open.push_back({opened, false});
            continue;
        } else if (body == "else") {
            if (open.empty() || open.back().node->kind != Node::Kind::If || open.back().inElse) {
                throw std::runtime_error("{{else}} outside {{#if}} in template");
            }
            open.back().inElse = true;
            continue;
        } else if (body == "/if" || body == "/each") {
            const Node::Kind expected = body == "/if" ? Node::Kind::If : Node::Kind::Each;
            // A closing tag has to match the innermost open block, so overlapping blocks are
            // rejected.
            if (open.empty() || open.back().node->kind != expected) {
                throw std::runtime_error("unmatched {{" + body + "}} in template");
            }
            open.pop_back();
            continue;
        } else {
            node->kind = Node::Kind::Value;
            node->text = body;
        }
        if (node->text.empty()) {
            throw std::runtime_error("empty {{ }} in template");
        }
        target().push_back(std::move(node));
    }
    if (!open.empty()) {
        throw std::runtime_error("unclosed {{#" +
                                 std::string(open.back().node->kind == Node::Kind::If ? "if"
                                                                                      : "each") +
                                 "}} in template");
    }
}

// Defined here because destroying or moving the owned nodes needs the complete Node type.
SiteTemplate::~SiteTemplate() = default;
SiteTemplate::SiteTemplate(SiteTemplate&&) noexcept = default;
SiteTemplate& SiteTemplate::operator=(SiteTemplate&&) noexcept = default;

std::string SiteTemplate::render(const nlohmann::json& context) const
{
    std::string out;
    Scopes scopes{&context};
    renderNodes(m_nodes, scopes, out);
    return out;
}

// Working byte by byte leaves multi-byte UTF-8 intact, as the escaped characters are all ASCII.
// Text that is already escaped gets escaped again, so a value should pass through once.
std::string SiteTemplate::escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace vesko::publish

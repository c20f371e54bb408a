#include "vesko/yaml/bounded_yaml.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <vector>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>
#include <yaml-cpp/yaml.h>

namespace vesko::yaml {

namespace {

// A text past a limit; thrown out of the parser to stop it at once.
struct Stop {
    YamlRefusal refusal;
};

// Sizes of the text as if every alias were replaced by a copy of its anchor's value.
struct ExpandedSize {
    std::uint64_t values = 0;
    std::uint64_t bytes = 0; // scalar text
    std::uint64_t aliases = 0;
};

class ExpansionCounter final : public YAML::EventHandler {
public:
    ExpansionCounter(const YamlLimits& limits, std::size_t textBytes)
        : m_limits(limits), m_maxBytes(textBytes + limits.maxAliasBytes)
    {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { leaf(anchor, 0); }

    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override
    {
        leaf(anchor, value.size());
    }

    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override
    {
        const auto found = m_anchors.find(anchor);
        if (found == m_anchors.end()) {
            throw Stop{{YamlRefusal::Kind::cycle, 0}};
        }
        const Anchored& value = found->second;
        m_total.values += value.size.values;
        m_total.bytes += value.size.bytes;
        m_total.aliases += 1 + value.size.aliases;
        reach(static_cast<int>(m_open.size()) + value.depth);
        check();
    }

    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        open(anchor);
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        open(anchor);
    }
    void OnMapEnd() override { close(); }

private:
    struct Anchored {
        ExpandedSize size;
        int depth = 0; // levels of lists and mappings, 0 for a scalar
    };
    struct OpenValue {
        YAML::anchor_t anchor = 0;
        ExpandedSize before; // the totals when the value opened
        int level = 0;       // its own level, 1 at the top
        int deepest = 0;     // the deepest level reached inside it
    };

    void leaf(YAML::anchor_t anchor, std::size_t bytes)
    {
        const ExpandedSize before = m_total;
        ++m_total.values;
        m_total.bytes += bytes;
        check();
        if (anchor != YAML::NullAnchor) {
            m_anchors[anchor] = Anchored{difference(before), 0};
        }
    }

    void open(YAML::anchor_t anchor)
    {
        const int level = static_cast<int>(m_open.size()) + 1;
        m_open.push_back(OpenValue{anchor, m_total, level, level});
        ++m_total.values;
        reach(level);
        check();
    }

    void close()
    {
        const OpenValue value = m_open.back();
        m_open.pop_back();
        if (!m_open.empty()) {
            m_open.back().deepest = std::max(m_open.back().deepest, value.deepest);
        }
        if (value.anchor != YAML::NullAnchor) {
            m_anchors[value.anchor] =
                Anchored{difference(value.before), value.deepest - value.level + 1};
        }
    }

    void reach(int level)
    {
        if (!m_open.empty()) {
            m_open.back().deepest = std::max(m_open.back().deepest, level);
        }
        if (level > m_limits.maxDepth) {
            throw Stop{{YamlRefusal::Kind::depth, static_cast<std::uint64_t>(m_limits.maxDepth)}};
        }
    }

    ExpandedSize difference(const ExpandedSize& before) const
    {
        return {m_total.values - before.values, m_total.bytes - before.bytes,
                m_total.aliases - before.aliases};
    }

    // Every count is at most its limit plus one expansion of values already within it, so
    // none can overflow.
    void check() const
    {
        if (m_total.aliases > m_limits.maxAliases) {
            throw Stop{{YamlRefusal::Kind::aliases, m_limits.maxAliases}};
        }
        if (m_total.values > m_limits.maxValues) {
            throw Stop{{YamlRefusal::Kind::values, m_limits.maxValues}};
        }
        if (m_total.bytes > m_maxBytes) {
            throw Stop{{YamlRefusal::Kind::aliasBytes, m_limits.maxAliasBytes}};
        }
    }

    const YamlLimits& m_limits;
    const std::uint64_t m_maxBytes;
    ExpandedSize m_total;
    std::vector<OpenValue> m_open;
    // Anchors whose values are complete; one still open is not here, so an alias to it is a
    // cycle.
    std::unordered_map<YAML::anchor_t, Anchored> m_anchors;
};

} // namespace

std::string YamlRefusal::reason() const
{
    const std::string n = std::to_string(limit);
    switch (kind) {
    case Kind::cycle:
        return "an alias stands inside the value it names";
    case Kind::aliases:
        return "its aliases expand more than " + n + " times";
    case Kind::values:
        return "it holds more than " + n + " values with its aliases expanded";
    case Kind::aliasBytes:
        return "its aliases add more than " + n + " bytes of text";
    case Kind::depth:
        return "it nests deeper than " + n + " levels";
    }
    return {};
}

YamlRefused::YamlRefused(YamlRefusal refusal)
    : std::runtime_error(refusal.reason()), m_refusal(refusal)
{
}

std::optional<YamlRefusal> measure(std::string_view text, const YamlLimits& limits)
{
    std::istringstream in{std::string(text)};
    ExpansionCounter counter(limits, text.size());
    try {
        YAML::Parser parser(in);
        parser.HandleNextDocument(counter);
    } catch (const Stop& stop) {
        return stop.refusal;
    } catch (const YAML::Exception&) {
    }
    return std::nullopt;
}

YAML::Node load(std::string_view text, const YamlLimits& limits)
{
    if (const std::optional<YamlRefusal> refusal = measure(text, limits)) {
        throw YamlRefused(*refusal);
    }
    return YAML::Load(std::string(text));
}

} // namespace vesko::yaml

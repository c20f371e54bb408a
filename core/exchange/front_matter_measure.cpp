/*
 * Adds up what a YAML block would hold with its aliases expanded, working from parser events.
 * Lists and mappings go on a stack while open, scalars are counted as they come, and the size and
 * depth of an anchored value are stored once it is complete. An alias then adds those stored
 * figures to the running totals, so the cost follows the block's own length and not its expanded
 * size. The first total past its limit throws out of the parser, and problem() returns the reason.
 */
#include "exchange/front_matter_measure.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <vector>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

namespace vesko::exchange {

namespace {

// A block past a limit; thrown out of the parser to stop it at once.
struct FrontMatterRefusal {
    std::string reason;
};

// Sizes of the block as if every alias were replaced by a copy of its anchor's value.
struct ExpandedSize {
    std::uint64_t values = 0;
    std::uint64_t bytes = 0; // scalar text
    std::uint64_t aliases = 0;
};

class ExpansionCounter final : public YAML::EventHandler {
public:
    // The block's own length is allowed on top of the alias limit, so that long text written out
    // in the block does not use up what aliases may add.
    ExpansionCounter(const ImportLimits& limits, std::size_t blockBytes)
        : m_limits(limits), m_maxBytes(blockBytes + limits.maxFrontMatterAliasBytes)
    {}

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    // A null counts as a value without text, since it still costs a node.
    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { leaf(anchor, 0); }

    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override
    {
        leaf(anchor, value.size());
    }

    // Takes "a: &a [1, 2]" and "b: *a": the list is stored as 3 values and depth 1. Before the
    // alias the totals stand at 6 values (mapping, two keys, list, two numbers); the alias makes
    // them 9.
    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override
    {
        const auto found = m_anchors.find(anchor);
        if (found == m_anchors.end()) {
            throw FrontMatterRefusal{"an alias stands inside the value it names"};
        }
        const Anchored& value = found->second;
        m_total.values += value.size.values;
        m_total.bytes += value.size.bytes;
        // The alias itself is one expansion, and those inside its value happen again with each
        // copy, so nested aliases multiply.
        m_total.aliases += 1 + value.size.aliases;
        // The copy sits below the values now open: an alias directly in the top mapping to a list
        // of depth 1 reaches level 2.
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

    // Counts one scalar or null. The limits are checked before the anchor is stored, so no stored
    // size is itself past them.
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

    // Pushes a list or mapping with the totals as they were before it, so that the difference
    // taken in close() includes the value itself.
    void open(YAML::anchor_t anchor)
    {
        const int level = static_cast<int>(m_open.size()) + 1;
        m_open.push_back(OpenValue{anchor, m_total, level, level});
        ++m_total.values;
        reach(level);
        check();
    }

    // Ends the innermost open value. Its anchor is stored here and not in open(), because size and
    // depth are known only now.
    void close()
    {
        const OpenValue value = m_open.back();
        m_open.pop_back();
        if (!m_open.empty()) {
            // reach() marks just the innermost open value; handing the depth outwards here lets
            // each enclosing anchor learn it.
            m_open.back().deepest = std::max(m_open.back().deepest, value.deepest);
        }
        if (value.anchor != YAML::NullAnchor) {
            // A list at level 3 holding one more list has its deepest level at 4, so its depth is
            // 4 - 3 + 1 = 2.
            m_anchors[value.anchor] =
                Anchored{difference(value.before), value.deepest - value.level + 1};
        }
    }

    // Records a level and refuses one past the limit; a level equal to the limit still passes.
    void reach(int level)
    {
        if (!m_open.empty()) {
            m_open.back().deepest = std::max(m_open.back().deepest, level);
        }
        if (level > m_limits.maxFrontMatterDepth) {
            throw FrontMatterRefusal{"it nests deeper than " +
                                     std::to_string(m_limits.maxFrontMatterDepth) + " levels"};
        }
    }

    // The totals do not shrink, so subtracting an earlier snapshot cannot wrap.
    ExpandedSize difference(const ExpandedSize& before) const
    {
        return {m_total.values - before.values, m_total.bytes - before.bytes,
                m_total.aliases - before.aliases};
    }

    // Every count is at most its limit plus one expansion of values already within it, so
    // none can overflow.
    void check() const
    {
        if (m_total.aliases > m_limits.maxFrontMatterAliases) {
            throw FrontMatterRefusal{"its aliases expand more than " +
                                     std::to_string(m_limits.maxFrontMatterAliases) + " times"};
        }
        if (m_total.values > m_limits.maxFrontMatterValues) {
            throw FrontMatterRefusal{"it holds more than " +
                                     std::to_string(m_limits.maxFrontMatterValues) +
                                     " values with its aliases expanded"};
        }
        if (m_total.bytes > m_maxBytes) {
            throw FrontMatterRefusal{"its aliases add more than " +
                                     std::to_string(m_limits.maxFrontMatterAliasBytes) +
                                     " bytes of text"};
        }
    }

    // A reference, so the limits must outlive the counter; problem() holds them for the whole
    // call.
    const ImportLimits& m_limits;
    const std::uint64_t m_maxBytes;
    ExpandedSize m_total;
    std::vector<OpenValue> m_open;
    // Anchors whose values are complete; one still open is not here, so an alias to it is a
    // cycle.
    std::unordered_map<YAML::anchor_t, Anchored> m_anchors;
};

} // namespace

std::optional<std::string> FrontMatterMeasure::problem(std::string_view block,
                                                       const ImportLimits& limits)
{
    std::istringstream in{std::string(block)};
    ExpansionCounter counter(limits, block.size());
    try {
        YAML::Parser parser(in);
        parser.HandleNextDocument(counter);
    } catch (const FrontMatterRefusal& refusal) {
        return refusal.reason;
    } catch (const YAML::Exception&) {
    }
    return std::nullopt;
}

} // namespace vesko::exchange

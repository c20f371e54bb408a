/*
 * Turns the results of the Markdown operations into JSON and runs the analysis for operations that
 * get their text as an argument. highlightFromArguments does the analysis, and
 * contentHashFromArguments builds on it to obtain the hash that later queries need. An outcome is
 * either a failure or a result, and toJson writes a different set of keys for each.
 */
#include "driver_markdown_values.h"

#include "schema/md_highlight_generated.h"

#include <stdexcept>

namespace vesko_call {

namespace cb = mirt::core_bridge;

Json toJson(const cb::MarkdownPreviewFragmentResult& result)
{
    Json json = Json::object();
    json["ok"] = result.ok;
    json["extraNumber"] = result.extraNumber;
    json["html"] = result.html.toStdString();
    // The key is present in both cases; null means there was no error text.
    json["error"] = result.error ? Json(result.error->toStdString()) : Json(nullptr);
    return json;
}

Json toJson(const cb::AstTag& tag)
{
    Json json = Json::object();
    json["tag"] = cb::mdNodeTypeName(tag.tag).toStdString();
    json["start"] = tag.start;
    json["end"] = tag.end;
    // The lang key appears only for a code block, and is null when the block names no language. A
    // tag without such metadata has no lang key at all.
    if (tag.meta && tag.meta->codeBlock) {
        json["lang"] = tag.meta->codeBlock->lang ? Json(tag.meta->codeBlock->lang->toStdString())
                                                 : Json(nullptr);
    }
    if (tag.meta && tag.meta->task) {
        // Written for tasks alone, so a missing key means "not a task" and not "unchecked".
        json["checked"] = tag.meta->task->checked;
    }
    return json;
}

Json toJson(const cb::CursorContext& context)
{
    Json tags = Json::array();
    for (const cb::AstTag& tag : *context.ancestorTags) {
        tags.push_back(toJson(tag));
    }
    return Json{{"ancestorTags", tags}};
}

Json toJson(const cb::MarkdownHighlightOutcome& outcome)
{
    // The failure case has to be handled first, because std::get below throws when the outcome
    // holds no result.
    if (const auto* failure = std::get_if<cb::MarkdownHighlightFailure>(&outcome)) {
        Json json = Json::object();
        json["failure"] = cb::markdownHighlightFailureReason(failure->kind).toStdString();
        json["message"] = failure->message ? Json(failure->message->toStdString()) : Json(nullptr);
        return json;
    }
    const auto& result = std::get<cb::MarkdownHighlightResult>(outcome);
    Json json = Json::object();
    json["success"] = result.success();
    json["contentsHash"] = result.contentsHash();
    json["size"] = result.bytes().size();
    // Unlike in the failure form, the key is left out when there is no error.
    if (const auto error = result.error()) {
        json["error"] = error->toStdString();
    }
    Json ranges = Json::array();
    for (int index = 0; index < result.rangeCount(); ++index) {
        const auto* range = result.range(index);
        // A range that cannot be read still takes its place in the array, so the entries after it
        // keep the index they have in the result.
        if (range == nullptr) {
            ranges.push_back(Json{{"malformed", true}});
            continue;
        }
        {
            Json tags = Json::array();
            // A range without a tag vector gets an empty array, so the key can be relied on.
            if (const auto* kinds = range->tags()) {
                for (const auto kind : *kinds) {
                    tags.push_back(
                        cb::mdNodeTypeName(cb::mdNodeTypeFromNumber(static_cast<int>(kind)))
                            .toStdString());
                }
            }
            Json item{{"start", range->start()}, {"end", range->end()}, {"tags", tags}};
            if (const auto* meta = range->meta()) {
                // Both levels may be absent and are tested in turn. A code block without a
                // language leaves the key out here, while the AstTag form writes null.
                if (meta->codeBlock() && meta->codeBlock()->lang()) {
                    item["lang"] = meta->codeBlock()->lang()->str();
                }
                if (meta->task()) {
                    item["checked"] = meta->task()->checked();
                }
            }
            ranges.push_back(std::move(item));
        }
    }
    json["ranges"] = std::move(ranges);
    Json headings = Json::array();
    for (const cb::HighlightHeadingItem& heading : result.headings()) {
        headings.push_back({{"level", heading.level}, {"start", heading.start}, {"end", heading.end}});
    }
    json["headings"] = std::move(headings);
    Json tags = Json::array();
    for (const cb::AstTag& tag : result.ancestorTags()) {
        tags.push_back(toJson(tag));
    }
    json["ancestorTags"] = std::move(tags);
    return json;
}

namespace {

// Reads a selection offset, with 0 when it is absent or null.
uint32_t offsetArgument(const DriverArguments& args, const char* name)
{
    const int64_t value = args.optionalInteger(name).value_or(0);
    // Compared as 64-bit values before the cast: 4294967295 passes, while -1 or 4294967296 would
    // otherwise wrap to another offset.
    if (value < 0 || value > UINT32_MAX) {
        throw ArgumentError(std::string("argument \"") + name + "\" is out of range");
    }
    return static_cast<uint32_t>(value);
}

} // namespace

cb::MarkdownHighlightOutcome highlightFromArguments(cb::CoreLibApi& api, const DriverArguments& args)
{
    // Lives for this one call and writes through the API object that was passed in.
    cb::MarkdownSharedBufferHighlighter highlighter(api);
    return highlighter.highlight(args.text("text"), offsetArgument(args, "selectionStart"),
                                 offsetArgument(args, "selectionEnd"));
}

uint64_t contentHashFromArguments(cb::CoreLibApi& api, const DriverArguments& args)
{
    // Text wins when both keys are given; contentHash is then not read. With neither, raw throws
    // for the missing contentHash.
    if (!args.has("text")) {
        const Json& hash = args.raw("contentHash");
        if (!hash.is_number_integer()) {
            throw ArgumentError("argument \"contentHash\" must be an integer");
        }
        return hash.get<uint64_t>();
    }
    const cb::MarkdownHighlightOutcome outcome = highlightFromArguments(api, args);
    if (const auto* failure = std::get_if<cb::MarkdownHighlightFailure>(&outcome)) {
        // A plain runtime error and not an ArgumentError, because the arguments were well formed
        // and the analysis is what failed.
        throw std::runtime_error("the analysis failed: " +
                                 cb::markdownHighlightFailureReason(failure->kind).toStdString());
    }
    return std::get<cb::MarkdownHighlightResult>(outcome).contentsHash();
}

} // namespace vesko_call

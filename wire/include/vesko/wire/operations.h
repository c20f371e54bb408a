/*
 * Turns one macro list into an enum of operation numbers, a constexpr table of rows and a 32-bit
 * hash over that table. A caller holding an Op gets its row through operationInfo(), while the two
 * findOperation() overloads start from a raw number or a name and may find nothing. The row then
 * tells how the operation is called and how its error payload is read. Because the enum, the table
 * and the hash are expanded from the same list, they cannot drift apart, and there is no mutable
 * state.
 */
#pragma once
// The operation table shared by the application and the core. Both sides compile this one
// list; its content hash is what core_content_hash answers and what the application checks
// at start-up, so an application and a core built from different tables refuse each other.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vesko::wire {

// How an operation is called.
enum class OpKind : uint8_t { Async = 0, Sync = 1, Stream = 2 };

// How an error reply's payload is decoded.
enum class ErrorStyle : uint8_t {
    // These values, like those of OpKind, go into the hash as bytes. Renumbering them changes
    // kContentHash even if no row is touched; renaming one does not.
    Message = 0, // a text, raised as CoreCallException
    // Matches CoreTextError, whose what() is the text itself, without the class name that
    // CoreCallException puts around its message.
    Text = 1,    // a text, raised as that plain text
    None = 2,    // no payload; an error reply is a protocol error
};

// One row of the operation table. An empty module stands for the top level.
struct OperationInfo {
    // In kOperations both views point at string literals, so a copied row stays valid for the
    // whole run. A row built from other text must not outlive that text.
    std::string_view name;
    // Hashed, but ignored by both lookups. Names must therefore be unique across modules, not just
    // within one.
    std::string_view module;
    // Independent of the row's position: initLibrary comes first and has number 26. A new row
    // needs a number that no other row has, since enumerators may share a value without a compile
    // error and findOperation() would then reach only the first of the two rows.
    int32_t number;
    OpKind kind;
    ErrorStyle errorStyle;

    // Compares all five fields, the two texts by content and not by address.
    friend constexpr bool operator==(const OperationInfo&, const OperationInfo&) = default;
};

// X(name, module, number, kind, error style): the whole table, in the index's order.
// Adding, removing or changing a row changes the content hash on both sides.
#define VESKO_OPERATIONS(X)                                                                        \
    X(initLibrary, "", 26, Async, Message)                                                         \
    X(getTimeZone, "", 21, Async, None)                                                            \
    X(rebuildSearchIndex, "", 78, Async, Message)                                                  \
    X(searchIndexRebuildInProgress, "", 84, Async, None)                                           \
    X(localApiStart, "local_api", 28, Async, Message)                                              \
    X(noteList, "note", 42, Async, Message)                                                        \
    X(noteSearch, "note", 50, Async, Message)                                                      \
    X(noteListDeleted, "note", 43, Async, Message)                                                 \
    X(noteCreate, "note", 34, Async, Message)                                                      \
    X(noteUpdate, "note", 51, Async, Message)                                                      \
    X(noteDetailWithDevice, "note", 39, Async, Message)                                            \
    X(noteDelete, "note", 35, Async, Message)                                                      \
    X(noteDeletePermanent, "note", 36, Async, Message)                                             \
    X(noteRestoreDelete, "note", 49, Async, Message)                                               \
    X(noteMaskAsPinned, "note", 48, Async, Message)                                                \
    X(noteCount, "note", 33, Async, Message)                                                       \
    X(spaceList, "space", 88, Async, Message)                                                      \
    X(spaceCreate, "space", 86, Async, Message)                                                    \
    X(spaceUpdate, "space", 89, Async, Message)                                                    \
    X(spaceDelete, "space", 87, Async, Message)                                                    \
    X(spaceUpdateOrder, "space", 90, Async, Message)                                               \
    X(tagListWithNoteCount, "tag", 96, Async, Message)                                             \
    X(tagFlatListWithNoteCount, "tag", 93, Async, Message)                                         \
    X(markdownToHtml, "md", 30, Async, Message)                                                    \
    X(tryBuildMarkdownPreviewFragment, "md_preview", 100, Sync, None)                              \
    X(getSharedBufferPtr, "md_highlight", 20, Sync, None)                                          \
    X(parseMarkdownHighlightBySharedBuffer, "md_highlight", 55, Sync, None)                        \
    X(getCursorContext, "md_highlight", 19, Sync, None)                                            \
    X(expandToParentRangeU16, "md_selection", 15, Sync, Message)                                   \
    X(getCommands, "cmd_registry", 18, Async, Message)                                             \
    X(runCommand, "cmd_executor", 83, Async, Message)                                              \
    X(resolveImagePath, "img", 82, Async, Message)                                                 \
    X(stitchWebScreenshots, "img", 91, Async, Text)                                                \
    X(generateImageThumbnails, "img", 17, Async, Message)                                          \
    X(resizeImage, "img", 81, Async, Message)                                                      \
    X(compileTypstToPdfV2, "typst_v2", 6, Async, Message)                                          \
    X(pavrinSharePost, "share", 104, Async, Message)                                               \
    X(pavrinShareGet, "share", 103, Async, Message)                                                \
    X(pavrinShareDelete, "share", 102, Async, Message)                                             \
    X(verifyOtaArtifact, "ota", 101, Sync, Text)                                                   \
    X(exportNotes, "exchange", 16, Async, Message)                                                 \
    X(importNotes, "exchange", 24, Async, Message)                                                 \
    X(publishExportLogPath, "publish", 63, Async, Message)                                         \
    X(publishPreviewLogPath, "publish", 68, Async, Message)                                        \
    X(publishPreviewUrl, "publish", 71, Async, Message)                                            \
    X(publishPreviewRestart, "publish", 69, Async, Message)                                        \
    X(publishPreviewColdRestart, "publish", 67, Async, Message)                                    \
    X(publishPreviewStop, "publish", 70, Async, Message)                                           \
    X(publishDistHasArtifacts, "publish", 60, Async, Message)                                      \
    X(publishExportDistZipBytes, "publish", 62, Async, Message)                                    \
    X(publishExportCancel, "publish", 61, Async, Message)                                          \
    X(publishExportSiteStream, "publish", 65, Stream, Message)                                     \
    X(publishSiteList, "publish_site", 76, Async, Message)                                         \
    X(publishSiteGet, "publish_site", 75, Async, Message)                                          \
    X(publishSiteCreate, "publish_site", 73, Async, Message)                                       \
    X(publishSiteUpdate, "publish_site", 77, Async, Message)                                       \
    X(publishSiteDelete, "publish_site", 74, Async, Message)                                       \
    X(deployValidate, "deploy", 14, Async, Message)                                                \
    X(deployListRemoteSites, "deploy", 8, Async, Message)                                          \
    X(deployRun, "deploy", 13, Stream, Message)                                                    \
    X(deployLogList, "deploy", 10, Async, Message)                                                 \
    X(deployLogMarkInterruptedStale, "deploy", 11, Async, Message)                                 \
    X(deployLogPrune, "deploy", 12, Async, Message)

// The operation numbers by name: Op::noteMaskAsPinned is 48.
enum class Op : int32_t {
// Uses only the first and third columns. A name that appears twice in the table stops the build
// here as a redefined enumerator, and the comma after the last one is allowed.
#define VESKO_OP_ENUMERATOR(name, module, number, kind, style) name = number,
    VESKO_OPERATIONS(VESKO_OP_ENUMERATOR)
#undef VESKO_OP_ENUMERATOR
};

// The array size is deduced from the rows. #name makes the text from the same token as the Op
// enumerator, so the two spellings always agree, and the kind and style columns are bare
// enumerator names: Async becomes OpKind::Async.
inline constexpr std::array kOperations = {
#define VESKO_OP_ROW(name, module, number, kind, style)                                            \
    OperationInfo{#name, module, number, OpKind::kind, ErrorStyle::style},
    VESKO_OPERATIONS(VESKO_OP_ROW)
#undef VESKO_OP_ROW
};

// FNV-1a over every field of every row, in table order. Names and modules are followed by a
// zero byte so that moving characters between neighbouring fields still changes the hash.
[[nodiscard]] constexpr uint32_t operationTableHash(std::span<const OperationInfo> table) noexcept
{
    // The 32-bit FNV offset basis, which is also the result for an empty table; the multiplier
    // below is the matching FNV prime.
    uint32_t hash = 2166136261u;
    const auto mix = [&hash](uint8_t byte) {
        // XOR before multiplying is what makes this FNV-1a and not FNV-1. The product wraps modulo
        // 2^32, which is well defined because hash is unsigned.
        hash ^= byte;
        hash *= 16777619u;
    };
    const auto mixText = [&mix](std::string_view text) {
        for (const char c : text) {
            // The cast gives the same byte value whether char is signed or not, so compilers that
            // differ in this still agree on the hash.
            mix(static_cast<uint8_t>(c));
        }
        // Without this byte, "ab" followed by "c" and "a" followed by "bc" would both feed a, b,
        // c. With it they feed a, b, 0, c, 0 and a, 0, b, c, 0. An empty module still contributes
        // its zero.
        mix(0);
    };
    for (const OperationInfo& op : table) {
        mixText(op.name);
        mixText(op.module);
        const auto number = static_cast<uint32_t>(op.number);
        // Feeds the number low byte first by shifting and not by reading memory, so the machine's
        // byte order has no influence: 48 gives 48, 0, 0, 0 and 300 would give 44, 1, 0, 0. All
        // four bytes go in, so the field needs no terminator.
        for (int shift = 0; shift < 32; shift += 8) {
            mix(static_cast<uint8_t>(number >> shift));
        }
        mix(static_cast<uint8_t>(op.kind));
        mix(static_cast<uint8_t>(op.errorStyle));
    }
    // kContentHash casts this to int32_t, the type core_content_hash returns. The bits stay the
    // same, but a hash of 2147483648 or more shows as a negative number; 4294967295 would be -1.
    return hash;
}

// The value that core_content_hash answers and the application expects.
inline constexpr int32_t kContentHash = static_cast<int32_t>(operationTableHash(kOperations));

// Scans from the front because the rows are not sorted by number, so a binary search would miss
// some. A number without a row, such as 0, gives nullopt.
[[nodiscard]] constexpr std::optional<OperationInfo> findOperation(int32_t number) noexcept
{
    for (const OperationInfo& op : kOperations) {
        if (op.number == number) {
            return op;
        }
    }
    return std::nullopt;
}

// Matches the whole name, case included and without the module: "noteList" is found, "notelist"
// and "note.noteList" are not.
[[nodiscard]] constexpr std::optional<OperationInfo> findOperation(std::string_view name) noexcept
{
    for (const OperationInfo& op : kOperations) {
        if (op.name == name) {
            return op;
        }
    }
    return std::nullopt;
}

// Holds for the named enumerators only. Casting some other integer to Op compiles, but it has no
// row, and dereferencing the empty optional is undefined behaviour; look up a number that comes
// from outside with findOperation(), which can report a miss.
[[nodiscard]] constexpr OperationInfo operationInfo(Op op) noexcept
{
    // Every enumerator comes from the table, so the lookup cannot miss.
    return *findOperation(static_cast<int32_t>(op));
}

// Has to be changed together with the table, so a row lost or added by accident stops the build.
// It counts rows only: a swapped or edited row passes here and shows up in the hash alone.
static_assert(kOperations.size() == 63, "the application calls 63 core operations");

} // namespace vesko::wire

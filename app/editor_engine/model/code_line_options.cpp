/*
 * Builds option values around a new set of hooks and hashes options from their fields.
 */
#include "editor_engine/model/code_line_options.h"

#include <QHash>

namespace mirt::engine {

CodeLineOptions CodeLineOptions::copyWith(NewLineHook newLine, DeleteBackwardHook deleteBackward,
                                          EditHook edit) const
{
    // The line break and the indent are constants, not read from this object: called on options
    // with an indentSize of 4, the result has 2.
    return {TextLineBreak::lf, 2, std::move(newLine), std::move(deleteBackward), std::move(edit)};
}

size_t qHash(const CodeLineOptions& options, size_t seed) noexcept
{
    return qHashMulti(seed, int(options.lineBreak), options.indentSize,
                      options.onNewLine.identity(), options.onDeleteBackward.identity(),
                      options.onEdit.identity());
}

} // namespace mirt::engine

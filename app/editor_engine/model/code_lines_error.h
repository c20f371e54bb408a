#pragma once

#include <stdexcept>
#include <string>

namespace mirt::engine {

// An index or a slice outside a line list; nothing has been changed.
class CodeLinesRangeError final : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// `first` or `last` of an empty line list.
class CodeLinesNoElementError final : public std::logic_error {
public:
    CodeLinesNoElementError() : std::logic_error("No element") {}
};

// A write into a segment that another line list shares: a fault of the engine itself.
class CodeLinesSharedWriteError final : public std::logic_error {
public:
    CodeLinesSharedWriteError() : std::logic_error("Cannot write into a shared segment") {}
};

} // namespace mirt::engine

#pragma once

#include <stdexcept>

namespace vesko::share {

// A share operation that failed with a text the user may see.
class ShareError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vesko::share

#pragma once

#include <string>

namespace vesko::exchange {

// Hand-made files are not always UTF-8 (a Latin-1 "café" is 63 61 66 E9). Each ill-formed
// sequence becomes one U+FFFD per maximal subpart, as browsers decode, so the well-formed text
// around it stays exactly as it was.
class Utf8Repair final {
public:
    // Answers whether anything was replaced; valid text is left untouched.
    static bool repair(std::string& text);
};

} // namespace vesko::exchange

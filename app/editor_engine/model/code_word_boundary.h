#pragma once

#include <QStringView>

namespace mirt::engine {

// Word boundaries within one line. Word characters are ASCII letters and digits; every other
// code unit (spaces, punctuation, the underscore, anything outside ASCII) is not. A run is a
// stretch of characters that are all word characters or all not, so a run of punctuation
// takes in the spaces next to it.
class CodeWordBoundary final {
public:
    CodeWordBoundary() = delete;

    [[nodiscard]] static bool isWordCharacter(QChar c);
    // Skips spaces from `column`, then the run that follows; the line end when only spaces remain.
    [[nodiscard]] static int forward(QStringView text, int column);
    // From column - 1 leftwards over spaces, then to the first character of the run ending there.
    [[nodiscard]] static int backward(QStringView text, int column);
};

} // namespace mirt::engine

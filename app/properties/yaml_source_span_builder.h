#pragma once

#include "editor_engine/view/code_line_span.h"

#include <QColor>
#include <QList>
#include <QString>

namespace mirt::properties {

enum class YamlTokenKind { key, string, number, literal, comment, bullet, punctuation };

struct YamlToken {
    YamlTokenKind kind = YamlTokenKind::string;
    int start = 0;
    int length = 0;
    bool operator==(const YamlToken&) const = default;
};

// Colours the lines of the YAML source text one line at a time, in the palette of the Atom One
// Dark and Light code themes. Only what one line shows is read: keys, list dashes, scalars by
// their plain meaning, quoted texts, block indicators and comments.
class YamlSourceSpanBuilder final {
public:
    struct Palette {
        QColor text;
        QColor key;
        QColor string;
        QColor number;
        QColor literal;
        QColor comment;
        QColor bullet;
    };

    [[nodiscard]] static Palette palette(bool dark);
    [[nodiscard]] static QList<YamlToken> tokenize(const QString& line);
    // `span` with the tokens' colours over its text; none for a line without tokens.
    [[nodiscard]] static std::optional<engine::CodeLineSpan> build(const engine::CodeLineSpan& span, bool dark);
};

} // namespace mirt::properties

#pragma once

#include <QString>

namespace mirt::analytics {

// The transport's own log: warnings and errors as "[Umami] [WARNING] text", in every build
// (its category is outside the development-only "mirt." ones); progress lines are not written.
class UmamiLogger final {
public:
    static void warning(const QString& text);
    static void error(const QString& text);
};

} // namespace mirt::analytics

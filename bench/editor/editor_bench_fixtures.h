#pragma once

// What the editor benchmarks share: the real core, started once per program, and a dense note.

#include "../../tests/core_bridge/await_task.h"
#include "core_bridge/core_lib.h"

#include <QString>

namespace mirt::bench {

inline core_bridge::CoreLib& core()
{
    static core_bridge::CoreLib lib;
    static const bool ready = [] {
        testing::await(lib.init());
        return true;
    }();
    (void)ready;
    return lib;
}

// Task items with bold, code and a link, a heading every forty lines, cut at units.
inline QString noteOfSize(qsizetype units)
{
    QString text;
    text.reserve(units + 128);
    for (int i = 0; text.size() < units; ++i) {
        if (i % 40 == 0)
            text += QStringLiteral("## Section %1\n\n").arg(i / 40);
        text += QStringLiteral("- [ ] item %1 with **bold** words, `code` and a [link](x).\n").arg(i);
    }
    text.truncate(units);
    return text;
}

} // namespace mirt::bench

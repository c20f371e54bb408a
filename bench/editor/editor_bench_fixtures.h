#pragma once

// What the editor benchmarks share: the real core, started once per program, a dense note, and
// a main that runs the benchmarks inside an application object (offscreen unless told).

#include "../../tests/core_bridge/await_task.h"
#include "core_bridge/core_lib.h"

#include <QApplication>
#include <QString>
#include <benchmark/benchmark.h>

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

inline int runInApplication(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace mirt::bench

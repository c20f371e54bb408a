// Helper process of core_markdown_bench's cold analysis: reads a UTF-16 text from standard
// input (not timed), then analyses it twice, the first time with every buffer new as in a
// freshly started program, and writes both times in seconds of the thread's CPU time.

#include "markdown/markdown_analyzer.h"
#include "markdown/shared_highlight_buffer.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vesko::markdown;

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

int main()
{
    std::u16string text;
    char16_t chunk[8192];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got) / sizeof(char16_t));
    }
    // Like the program's shared buffer, which exists before the first analysis.
    std::vector<std::uint8_t> out(SharedHighlightBuffer::kCapacity);
    MarkdownAnalyzer analyzer;
    double times[2] = {0, 0};
    for (double& time : times) {
        analyzer.forgetTree();
        const double start = threadSeconds();
        const std::int32_t written = analyzer.analyze(text, 5, 5, out.data(), out.size());
        time = threadSeconds() - start;
        if (written <= 0) {
            return 1;
        }
    }
    std::printf("%.9f %.9f\n", times[0], times[1]);
    return 0;
}

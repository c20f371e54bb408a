// Stands for code that somebody left in a folder the program is started from: when it is
// loaded it leaves a mark, so a test can tell that it ran.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void leaveMark()
{
    if (const char* path = std::getenv("PLANTED_CORE_MARK")) {
        if (FILE* file = std::fopen(path, "w")) {
            std::fclose(file);
        }
    }
}

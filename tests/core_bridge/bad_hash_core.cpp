// Stands in for a core built from another operation table.

#include "vesko/wire/operations.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t core_content_hash(void)
{
    return vesko::wire::kContentHash ^ 0x00A5A5A5;
}

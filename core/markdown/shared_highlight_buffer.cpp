#include "markdown/shared_highlight_buffer.h"

#include <new>

namespace vesko::markdown {

std::uint8_t* SharedHighlightBuffer::data() noexcept
{
    // Never freed: the editor keeps the address for as long as it runs.
    static std::uint8_t* const block = [] {
        auto* memory = static_cast<std::uint8_t*>(::operator new(
            kCapacity, std::align_val_t{kAlignment}, std::nothrow));
        return memory;
    }();
    return block;
}

} // namespace vesko::markdown

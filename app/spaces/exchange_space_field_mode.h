#pragma once

namespace mirt::spaces {

// Which space field of the notes exchange a token list serves: the export's space filter or
// the import's default space. Decides where a token that is no longer offered falls back to.
enum class ExchangeSpaceFieldMode { exportFilter, importDefault };

} // namespace mirt::spaces

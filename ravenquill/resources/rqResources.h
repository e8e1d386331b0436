// Resources compiled into the engine library (generated at build time by
// tools/ravenquill_res): "TEXDEFAULT" and "FONTCONSOLE".
#pragma once

#include <cstddef>
#include <cstdint>

namespace rq {

// The bytes of a resource by its exact name; false when there is none.
bool FindResource(const char* name, const uint8_t** data, size_t* size);

} // namespace rq

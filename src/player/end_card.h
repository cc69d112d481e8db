// The end card shown after the last movie: a complete one-frame movie image
// (224 x 252, 10 fps, no sound) made at build time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dova {

extern const uint8_t kEndCardMovie[];
extern const size_t kEndCardMovieSize;

}  // namespace dova

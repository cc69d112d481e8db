// Snapshots: the picture on the screen written as a PNG file beside its movie.
#pragma once
#include <cstdint>
#include <string>

#include "core/movie.h"

namespace dova {

// The file for frame n of the movie at movie_path: in the movie's folder, the
// movie's name without its extension followed by "-" and the frame number in
// six digits, ".png" ("clips/movie.dov", 123 → "clips/movie-000123.png").
std::string SnapshotPath(const std::string& movie_path, uint32_t frame);

// Writes the movie's newest picture (the one shown) beside the movie; returns
// the text that tells the user what became of it.
std::string TakeSnapshot(Movie* movie, const std::string& movie_path);

}  // namespace dova

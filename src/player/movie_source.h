// Opening the movies of the player's list: the one-shot settings handed to
// the movie core before each open, and the three forms of a name.
#pragma once
#include <cstdint>

#include "core/movie.h"
#include "platform/file.h"
#include "player/name_list.h"
#include "player/options.h"

namespace dova {

// Hands the one-shot settings of the switches to the movie core; done again
// before every open, since each open consumes them.
void PresetOpenSettings(const PlayerOptions& options);

// Opens the named movie with the request flags. A movie inside a file is
// opened on a handle kept in *file (the caller closes it after the movie);
// on failure the movie core's error text says why and *file is kNoFile.
Movie* OpenNamedMovie(const MovieName& name, uint32_t request, FileHandle* file);

}  // namespace dova

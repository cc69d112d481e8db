// The movie's registration with the reading service, and the reader lock
// operations built on the same lock.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

// Urgent (above 0x80000000) while the ring is under half full, else once per
// cycle with the client that worked longest ago first.
uint32_t ReadingUrgency(ServiceClient* client, uint32_t cycle);
// One read-ahead step.
void ReadingWork(ServiceClient* client, uint32_t cycle);

// Installs the four lock operations of the movie's reading lock into its reader.
void InstallReaderLocks(Movie* movie);

}  // namespace dova

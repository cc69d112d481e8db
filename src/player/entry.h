// The player program's entry: options, help, then the run.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dova {

// Runs the player with the program's arguments and its end card image;
// returns the exit code.
int PlayerMain(int argc, char** argv, const uint8_t* end_card, size_t end_card_size);

}  // namespace dova

// The seeking keys: Left and Right go 5 s back and forth, Down and Up 60 s,
// Home to the start; the on-screen line says where to.
#pragma once
#include <cstdint>

namespace dova {

struct Player;

// One key of platform/ui's UiKey. The skip key's /U bit also stops seeking.
void SeekKey(Player& player, uint32_t key);

}  // namespace dova

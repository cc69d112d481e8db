// Fuzz target: the player's option text. The input holds up to three texts
// separated by zero bytes: the resource string, the command line and the
// quick-play switches; every switch and name is read as the player reads them. A word
// names an existing file when its length is a multiple of three, so the
// probe touches no file system.
#include <cstdint>
#include <string>

#include "player/name_list.h"
#include "player/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string parts[3];
  int part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && part < 2) {
      ++part;
      continue;
    }
    parts[part].push_back(static_cast<char>(data[i]));
  }
  dova::OptionSources sources;
  sources.resource = parts[0];
  sources.command_line = parts[1];
  sources.quick_play = [&] { return parts[2]; };
  sources.screen_width = 1024;
  sources.screen_height = 768;
  sources.probe = [](const std::string& word) { return !word.empty() && word.size() % 3 == 0; };
  dova::PlayerOptions options;
  std::string names;
  dova::ReadOptions(sources, &options, &names);
  // The movie list is consumed name by name, as the player does.
  while (!names.empty()) dova::ParseMovieName(dova::TakeFirstName(&names));
  return 0;
}

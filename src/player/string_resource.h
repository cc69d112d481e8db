// String resource 1: a 512-character template in the player's program file.
// As built it reads ":126464" and '~' up to its full length; `dovatool pack`
// finds it in a copy of the player and overwrites its start with ':' and the
// offset of the movie appended to that copy (switches may follow).
#pragma once
#include <cstddef>
#include <string>

namespace dova {

constexpr size_t kTemplateSize = 512;
constexpr const char kTemplateMarker[] = ":126464";
constexpr char kTemplatePad = '~';

// The template as the program file holds it now, cut at its first '~'
// (at most 511 characters); empty while it is still the unpatched marker.
std::string OptionPrefix();

}  // namespace dova

// dovatool pack: a self-running copy of the player with a movie appended.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dovatool/commands.h"
#include "dovatool/tool_common.h"
#include "platform/file.h"
#include "player/string_resource.h"

namespace dova::tool {
namespace {

const char kUsage[] =
    "Usage: dovatool pack MOVIE OUT [--switches \"...\"] [--player PATH]\n"
    "Writes OUT: a copy of the player (default: dovaplay beside dovatool) with MOVIE appended\n"
    "and zero bytes up to a multiple of 512; the copy plays the movie when run with no\n"
    "argument, with the given switches in front of its own command line.\n";

// Reads the whole file in binary mode, so an empty file gives an empty vector and true. Reaching
// end of file is normal here, so only a hard stream error (badbit) or a file that cannot be opened
// counts as failure.
bool ReadAll(const std::string& path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Looks for dovaplay in the directory of this program's own path. With no slash the current
// directory is used: "dovatool" gives "./dovaplay" and "/opt/x/dovatool" gives "/opt/x/dovaplay".
std::string DefaultPlayer() {
  std::string own = OwnProgramPath();
  size_t slash = own.rfind('/');
  return (slash == std::string::npos ? std::string(".") : own.substr(0, slash)) + "/dovaplay";
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "dovatool pack: %s\n", text.c_str());
  return 1;
}

}  // namespace

int RunPack(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, {"--switches", "--player"}, {"--help"}, &args)) return 2;
  if (args.Has("--help")) return std::fputs(kUsage, stdout), 0;
  if (args.positional.size() != 2) return std::fputs(kUsage, stderr), 2;
  std::string player_path = args.Get("--player", DefaultPlayer());
  std::string switches = args.Get("--switches");

  std::vector<char> player, movie;
  if (!ReadAll(player_path, &player)) return Fail("cannot read the player " + player_path);
  if (!ReadAll(args.positional[0], &movie)) return Fail("cannot read " + args.positional[0]);
  // The movie must start with "DOV" followed by a fourth byte from 'f' to 'i'. Anything shorter
  // than four bytes is rejected before memcmp can read past it.
  if (movie.size() < 4 || std::memcmp(movie.data(), "DOV", 3) || movie[3] < 'f' || movie[3] > 'i')
    return Fail(args.positional[0] + ": Not a Dova file.");

  // The searched pattern is the marker padded with kTemplatePad to kTemplateSize. It must occur
  // exactly once, so a player whose template was already overwritten, or one holding two
  // templates, is refused.
  std::string blank(kTemplateMarker);
  blank.resize(kTemplateSize, kTemplatePad);
  auto at = std::search(player.begin(), player.end(), blank.begin(), blank.end());
  if (at == player.end()) return Fail(player_path + " holds no unpatched option template");
  if (std::search(at + 1, player.end(), blank.begin(), blank.end()) != player.end())
    return Fail(player_path + " holds more than one option template");

  // The patched text is ':' and the player's length before the movie is appended, which is where
  // the movie starts in OUT. For example, a 900000-byte player gives ":900000", then a space and
  // the switches. It must stay shorter than the template so at least one pad byte is left, and the
  // switches may contain no pad character and no NUL.
  std::string prefix = ":" + std::to_string(player.size());
  if (!switches.empty()) prefix += " " + switches;
  if (prefix.size() >= kTemplateSize || switches.find(kTemplatePad) != std::string::npos ||
      switches.find('\0') != std::string::npos)
    return Fail("the switches do not fit the option template (at most " +
                std::to_string(kTemplateSize - 1 - (prefix.size() - switches.size())) + " characters, no '~')");
  // Only the prefix's bytes are overwritten; the rest of the template keeps its pad characters.
  std::copy(prefix.begin(), prefix.end(), at);

  player.insert(player.end(), movie.begin(), movie.end());
  // Rounds the total up to a multiple of 512 with zero bytes: 1000 becomes 1024, and 1024 stays
  // 1024.
  player.resize((player.size() + 511) / 512 * 512, '\0');
  std::string out_path = args.positional[1];
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out.write(player.data(), static_cast<std::streamsize>(player.size())) || !out.flush())
    return Fail("cannot write " + out_path);
  out.close();
  // Mode 0755 (rwxr-xr-x) lets OUT be run directly.
  if (::chmod(out_path.c_str(), 0755) != 0) return Fail("cannot make " + out_path + " executable");
  return 0;
}

}  // namespace dova::tool

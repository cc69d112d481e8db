// The list of movie names left in the option text after the switches, and
// the three forms a name takes.
#pragma once
#include <cstdint>
#include <string>

namespace dova {

// Takes the first name from the front of text: blanks skipped, a name in
// double quotes runs to the closing quote, otherwise to the next blank; the
// blanks behind it and one separating comma go too. text keeps the rest,
// trimmed of blanks.
std::string TakeFirstName(std::string* text);

struct MovieName {
  enum Kind { kOwnProgram, kInsideFile, kPath } kind = kPath;
  std::string path;     // the file (empty for kOwnProgram)
  uint64_t offset = 0;  // byte offset of the movie in the file
};

// ":N" is the movie at offset N of the player's own program file, "path|N"
// the movie at offset N of that file; anything else is a path, with ".dov"
// appended when its last component has no '.'.
MovieName ParseMovieName(const std::string& name);

}  // namespace dova

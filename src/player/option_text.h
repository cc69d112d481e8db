// The player's option text: prefix, command line and saved quick-play
// switches in one string, and the three scans that cut switches out of it.
//
// Paths contain '/', so a '/' starts a switch only where it was marked as one
// when the text was taken in: at the start of a blank-separated word outside
// quotes, or right behind a switch of such a word ("/L3/S"). A word that names
// an existing file (as given or with ".dov") is always a name. "-X" at the
// start of a word is taken as "/X".
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace dova {

// Tells whether a word names an existing file; tests replace it.
using FileProbe = std::function<bool(const std::string&)>;
bool RegularFileExists(const std::string& path);

// A number with an optional fraction part, kept as numerator/denominator.
struct Fraction {
  int32_t numerator;
  int32_t denominator;
};

class OptionText {
 public:
  explicit OptionText(FileProbe probe = RegularFileExists) : probe_(std::move(probe)) {}

  // Appends more text (a blank is put in between when needed so that the
  // new text starts a word) and marks the switches in it.
  void Append(const std::string& more);

  // Applies every "/-X": removes the earlier switches with letter X and the
  // cancel itself; "/-" at the very end cuts the text there. Returns the
  // cancelled letters (lower case), in order.
  std::string ApplyCancels();
  // Removes the switches whose letter is in letters (lower case).
  void RemoveSwitches(const std::string& letters);

  // Removes the first "/!" switch; true when there was one.
  bool TakeQuickPlay();

  // The three scans; each takes the first switch of its form with the
  // letter, removes it and returns true, or leaves the text and returns false.
  bool TakeFlag(char letter);
  bool TakeNumber(char letter, int32_t* value);
  bool TakeFraction(char letter, Fraction* value);

  // True while a switch start is left (an unknown or malformed switch).
  bool HasSwitchLeft() const;

  const std::string& text() const { return text_; }

 private:
  void MarkSwitches(size_t from);
  size_t FindSwitch(char letter, size_t from) const;
  size_t SwitchEnd(size_t start) const;
  void Erase(size_t pos, size_t count);

  FileProbe probe_;
  std::string text_;
  std::string marks_;  // '/' where a switch starts, ' ' elsewhere
};

// Joins program arguments into one command line; an argument holding blanks
// (or an empty one) is put in double quotes.
std::string JoinCommandLine(int argc, const char* const* argv);

}  // namespace dova

/*
 * Splits the option text into movie names and sorts each name into its form: an offset in the
 * player's own program, an offset in another file, or a path.
 */
#include "player/name_list.h"

namespace dova {
namespace {

// Spaces and every control character count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A decimal number filling the whole text (at most 19 digits).
bool ParseOffset(const std::string& s, uint64_t* value) {
  // With at most 19 digits the value stays below 10^19, which fits uint64_t, so the loop cannot
  // overflow.
  if (s.empty() || s.size() > 19) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

std::string TakeFirstName(std::string* text) {
  const std::string& t = *text;
  size_t p = 0;
  while (p < t.size() && IsBlank(t[p])) ++p;
  std::string name;
  if (p < t.size() && t[p] == '"') {
    size_t close = t.find('"', p + 1);
    // An unclosed quote makes the name run to the end of the text.
    name = t.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
    p = close == std::string::npos ? t.size() : close + 1;
  } else {
    size_t e = p;
    while (e < t.size() && !IsBlank(t[e])) ++e;
    name = t.substr(p, e - p);
    p = e;
  }
  while (p < t.size() && IsBlank(t[p])) ++p;
  if (p < t.size() && t[p] == ',') ++p;
  *text = Trim(t.substr(p));
  return Trim(name);
}

MovieName ParseMovieName(const std::string& name) {
  MovieName m;
  if (name.size() > 1 && name[0] == ':' && ParseOffset(name.substr(1), &m.offset)) {
    m.kind = MovieName::kOwnProgram;
    return m;
  }
  size_t bar = name.rfind('|');
  // The last bar counts, and only with a path before it: "|12" stays a path.
  if (bar != std::string::npos && bar > 0 && ParseOffset(name.substr(bar + 1), &m.offset)) {
    m.kind = MovieName::kInsideFile;
    m.path = name.substr(0, bar);
    return m;
  }
  m.kind = MovieName::kPath;
  m.path = name;
  // The scan stops at the last '.', '/', '\\' or ':', so "clips/intro" becomes "clips/intro.dov"
  // while "intro.v2" is left as it is.
  size_t p = name.size();
  while (p > 0 && name[p - 1] != '.' && name[p - 1] != '/' && name[p - 1] != '\\' && name[p - 1] != ':') --p;
  if (p == 0 || name[p - 1] != '.') m.path += ".dov";
  return m;
}

}  // namespace dova

/*
 * Treats the INI profile as a list of lines and rereads the whole file on every call. Section and
 * key names compare case-insensitively after trimming, and lines starting with ';' or '#' never
 * count as keys. A lookup returns the first matching key of any matching section. A write replaces
 * that key in place, or inserts it after the last non-blank line of the last matching section, or
 * appends a new section, and then renames a temporary file over the profile.
 */
#include "platform/profile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace dova {
namespace {

// Blanks include the carriage return, so files with CRLF line ends read the same as LF ones.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// "[name]" → name; "" for other lines.
std::string SectionOf(const std::string& line) {
  std::string t = Trim(line);
  // Blanks inside the brackets are trimmed, so '[ Video ]' names Video. '[]' yields an empty name,
  // which callers treat as a line that is not a header.
  return t.size() >= 2 && t.front() == '[' && t.back() == ']' ? Trim(t.substr(1, t.size() - 2)) : "";
}

// "key=value" → key and value; false for other lines.
bool KeyOf(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  size_t eq = t.find('=');
  // A line starting with '[' is never a key even when it holds '='. 'a=b=c' splits at the first
  // '=': key a, value b=c.
  if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[' || eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  // A missing or unreadable file simply yields no lines, so reads fall back and writes start a new
  // file.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Creates every folder of path's parent.
void MakeParents(const std::string& path) {
  // Searching starts at index 1, so a leading '/' never asks mkdir for an empty path; errors such
  // as an existing folder are ignored. /h/u/x/profile.ini creates /h, /h/u and /h/u/x.
  for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1))
    ::mkdir(path.substr(0, p).c_str(), 0755);
}

}  // namespace

std::string ProfilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/dovaplay/profile.ini";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/dovaplay/profile.ini";
  return "";
}

std::string GetProfileString(const char* section, const char* key, const char* fallback, size_t max_length) {
  bool inside = false;
  std::string k, v;
  for (const std::string& line : ReadLines(ProfilePath())) {
    std::string s = SectionOf(line);
    if (!s.empty())
      inside = SameName(s, section);
    else if (inside && KeyOf(line, &k, &v) && SameName(k, key))
      return v.substr(0, max_length);
  }
  return std::string(fallback).substr(0, max_length);
}

bool WriteProfileString(const char* section, const char* key, const char* value) {
  std::string path = ProfilePath();
  if (path.empty()) return false;
  std::vector<std::string> lines = ReadLines(path);
  std::string entry = std::string(key) + "=" + value;
  size_t section_end = std::string::npos;
  bool inside = false, done = false;
  std::string k, v;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    std::string s = SectionOf(lines[i]);
    if (!s.empty()) {
      inside = SameName(s, section);
      // section_end starts just below the header, so an empty section gets the new key right under
      // it.
      if (inside) section_end = i + 1;
    } else if (inside) {
      if (KeyOf(lines[i], &k, &v) && SameName(k, key)) lines[i] = entry, done = true;
      else if (!Trim(lines[i]).empty()) section_end = i + 1;
    }
  }
  if (!done && section_end != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section_end), entry);
  } else if (!done) {
    // Adds a blank line to separate the new section from text before it.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  MakeParents(path);
  // Written beside the profile and renamed over it, so a failure never leaves half a file.
  std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    for (const std::string& l : lines) out << l << '\n';
    // A failed write returns before the rename, so the old profile stays as it was.
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace dova

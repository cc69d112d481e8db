// The user profile: keys in sections of an INI file,
// $XDG_CONFIG_HOME/dovaplay/profile.ini (~/.config/dovaplay/profile.ini when
// XDG_CONFIG_HOME is unset).
#pragma once
#include <cstddef>
#include <string>

namespace dova {

// The profile file's path ("" when neither XDG_CONFIG_HOME nor HOME is set).
std::string ProfilePath();

// The value of key in section, at most max_length characters; fallback when
// the file, the section or the key is missing.
std::string GetProfileString(const char* section, const char* key, const char* fallback, size_t max_length);

// Sets key in section, creating the folder, the file and the section as
// needed and keeping every other line; false when the file cannot be written.
bool WriteProfileString(const char* section, const char* key, const char* value);

}  // namespace dova

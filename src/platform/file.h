// Files: the few operations the reading layer needs, over POSIX descriptors.
#pragma once
#include <cstdint>
#include <string>

namespace dova {

// An open file; -1 means none. Handles are plain descriptors so a caller can
// hand one it opened itself to the movie core (a movie inside a bigger file).
using FileHandle = int;
constexpr FileHandle kNoFile = -1;

// Opens an existing file for reading (shared, sequential access hint).
// Returns kNoFile on failure.
FileHandle OpenFileForReading(const char* path);

// Absolute seek; returns false on failure.
bool SeekFile(FileHandle file, uint64_t offset);

// Size of the file in bytes, or -1 on failure.
int64_t FileSize(FileHandle file);

// Current position of the handle, or -1 on failure.
int64_t FilePosition(FileHandle file);

// Reads up to length bytes, retrying short reads until end of file or error;
// returns the number of bytes read.
uint32_t ReadFile(FileHandle file, void* dst, uint32_t length);

void CloseFile(FileHandle file);

// Full path of the running program (empty when it cannot be found).
std::string OwnProgramPath();

}  // namespace dova

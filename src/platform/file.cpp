/*
 * Implements file access on raw POSIX descriptors. Each function turns failure into kNoFile,
 * false, -1, 0 bytes or an empty string instead of an error code. Opening and reading retry when a
 * signal interrupts them.
 */
#include "platform/file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dova {

FileHandle OpenFileForReading(const char* path) {
  if (!path) return kNoFile;
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of child processes.
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFile;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

bool SeekFile(FileHandle file, uint64_t offset) {
  // Offsets above INT64_MAX do not fit in off_t and are refused.
  if (file < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

int64_t FileSize(FileHandle file) {
  struct stat st;
  if (file < 0 || ::fstat(file, &st) != 0) return -1;
  return st.st_size;
}

int64_t FilePosition(FileHandle file) {
  if (file < 0) return -1;
  return ::lseek(file, 0, SEEK_CUR);
}

uint32_t ReadFile(FileHandle file, void* dst, uint32_t length) {
  if (file < 0) return 0;
  auto* out = static_cast<unsigned char*>(dst);
  uint32_t done = 0;
  while (done < length) {
    // read may return fewer bytes than asked, so this loops; 0 means end of file. Asking 8192
    // bytes of a file with 3000 left returns 3000.
    ssize_t got = ::read(file, out + done, length - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

void CloseFile(FileHandle file) {
  if (file >= 0) ::close(file);
}

std::string OwnProgramPath() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the returned length builds the string.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace dova

/*
 * Runs a shell command through popen and collects all of its standard output. The status is the
 * exit code, or -1 when popen fails or the command ends without exiting normally.
 */
#include "support/run_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace dova::test {

CommandResult RunCommandLine(const std::string& command) {
  CommandResult r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace dova::test

// Running a program from a test: a shell command line, its exit code and
// what it wrote to standard output (callers add their own redirections).
#pragma once
#include <string>

namespace dova::test {

struct CommandResult {
  int status;  // exit code, -1 when it did not exit normally or could not start
  std::string out;
};

CommandResult RunCommandLine(const std::string& command);

}  // namespace dova::test

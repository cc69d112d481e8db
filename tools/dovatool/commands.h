// The subcommands of dovatool; each returns the process exit code.
#pragma once

namespace dova::tool {

int RunInfo(int argc, char** argv);

}  // namespace dova::tool

// The subcommands of dovatool; each returns the process exit code.
#pragma once

namespace dova::tool {

int RunInfo(int argc, char** argv);
int RunFrames(int argc, char** argv);
int RunPng(int argc, char** argv);
int RunSurface(int argc, char** argv);
int RunAudio(int argc, char** argv);
int RunVerify(int argc, char** argv);
int RunPlay(int argc, char** argv);
int RunPack(int argc, char** argv);

}  // namespace dova::tool

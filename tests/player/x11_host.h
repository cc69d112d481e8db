// A window of "another program" on the X server, for the embedding test;
// apart from the tests because Xlib's names clash with GoogleTest's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dova::test {

// A mapped top-level X window at (0, 0); 0 when there is no X server.
uint64_t CreateHostWindow(int width, int height);
void DestroyHostWindow(uint64_t window);

// The names of the windows that are children of window.
std::vector<std::string> ChildWindowNames(uint64_t window);

}  // namespace dova::test

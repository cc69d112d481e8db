// A headless screen, surface device and window for display buffer tests.
#pragma once
#include <gtest/gtest.h>

#include "display/display_buffer.h"

namespace dova {

class HeadlessDisplay : public ::testing::Test {
 protected:
  void SetUp() override { Configure(HeadlessScreen{}, HeadlessSurfaceDevice{}); }
  void TearDown() override {
    DestroyWindow(window_);
    RequestDisplayMode(0, 0, 0);
    SetHeadlessScreenModes({});
    SetHeadlessSurfaceDevice(HeadlessSurfaceDevice{});
    SetHeadlessScreen(HeadlessScreen{});
    SelectWindowSystem(WindowSystem::kAuto);
    HeadlessShownLog().clear();
  }
  // A new screen and device, and a window on them.
  void Configure(const HeadlessScreen& screen, const HeadlessSurfaceDevice& device) {
    DestroyWindow(window_);
    SetHeadlessScreen(screen);
    SetHeadlessSurfaceDevice(device);
    SelectWindowSystem(WindowSystem::kHeadless);
    window_ = CreateWindow("test", 0, 0, 640, 480, 0);
  }
  static HeadlessScreen Screen(int32_t bits) {
    HeadlessScreen s;
    s.bits_per_pixel = bits;
    return s;
  }
  Window* window_ = nullptr;
};

}  // namespace dova

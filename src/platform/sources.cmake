target_sources(dova_platform PRIVATE
  platform/file.cpp
  platform/clock.cpp
  platform/thread.cpp
  platform/timer.cpp
  platform/window.cpp
  platform/window_sdl.cpp
  platform/local_date.cpp
  platform/profile.cpp
  platform/sound_mixer.cpp
  platform/virtual_sound.cpp
  platform/wave_device.cpp
  platform/sound_buffer.cpp
  platform/ui.cpp
  platform/ui_x11.cpp
  platform/window_render.cpp
  platform/surfaces.cpp
  platform/surfaces_sdl.cpp
  platform/dib.cpp
  platform/dib_sdl.cpp
)

# Embedding in another program's window (/#) talks to the X server directly.
find_package(X11 REQUIRED)
target_link_libraries(dova_platform PUBLIC X11::X11)

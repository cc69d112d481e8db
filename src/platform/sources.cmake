target_sources(dova PRIVATE
  platform/file.cpp
  platform/clock.cpp
  platform/thread.cpp
  platform/window.cpp
  platform/window_sdl.cpp
  platform/local_date.cpp
  platform/profile.cpp
)

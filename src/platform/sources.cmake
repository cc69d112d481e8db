target_sources(dova PRIVATE
  platform/file.cpp
  platform/clock.cpp
  platform/thread.cpp
  platform/window.cpp
  platform/window_sdl.cpp
  platform/local_date.cpp
  platform/profile.cpp
  platform/sound_mixer.cpp
  platform/virtual_sound.cpp
  platform/wave_device.cpp
  platform/sound_buffer.cpp
  platform/ui.cpp
)

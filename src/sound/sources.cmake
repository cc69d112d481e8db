target_sources(dova_sound PRIVATE
  sound/direct_sound_driver.cpp
  sound/selectors.cpp
  sound/sound_levels.cpp
  sound/wave_out_driver.cpp
)

target_sources(dova_core PRIVATE
  core/changed_rects.cpp
  core/container.cpp
  core/error_text.cpp
  core/frame_cycle.cpp
  core/movie_services.cpp
  core/open_movie.cpp
  core/opening_movie.cpp
  core/reading_client.cpp
  core/seek.cpp
  core/seek_sound.cpp
  core/service_thread.cpp
  core/sound_driver.cpp
  core/sound_feed.cpp
  core/statistics.cpp
  core/surface_copy.cpp
  core/timing.cpp
)

target_sources(dova PRIVATE
  core/alloc.cpp
  core/container.cpp
  core/error_text.cpp
  core/frame_cycle.cpp
  core/open_movie.cpp
  core/reading_client.cpp
  core/service_thread.cpp
  core/statistics.cpp
  core/timer.cpp
)

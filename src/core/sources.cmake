target_sources(dova PRIVATE
  core/alloc.cpp
  core/error_text.cpp
  core/timer.cpp
)

target_sources(dova_display PRIVATE
  display/display_modes.cpp
  display/geometry.cpp
  display/lock_present.cpp
  display/open_close.cpp
  display/surface_format.cpp
)

target_sources(dova_player PRIVATE
  player/build_info.cpp
  player/entry.cpp
  player/display_output.cpp
  player/movie_source.cpp
  player/name_list.cpp
  player/option_text.cpp
  player/on_screen_line.cpp
  player/options.cpp
  player/picture_fit.cpp
  player/placement.cpp
  player/play_loop.cpp
  player/seeking.cpp
  player/snapshot.cpp
  player/statistics_band.cpp
  player/string_resource.cpp
  player/summary_text.cpp
  player/version_reminder.cpp
  player/volume.cpp
  player/window_procedure.cpp
)

find_package(SDL2_ttf REQUIRED)
target_link_libraries(dova_player PUBLIC SDL2_ttf::SDL2_ttf)

set(DOVA_SITE_ROOT "https://dovaplay.example" CACHE STRING
    "The vendor's web site root that the end card and the new-version reminder open")
# The build date comes from the sources, not the clock: SOURCE_DATE_EPOCH when
# set (string(TIMESTAMP) honours it), else the last commit's date.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP DOVA_BUILD_DATE "%Y-%m-%d" UTC)
else()
  execute_process(COMMAND git log -1 --format=%cs WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE DOVA_BUILD_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT DOVA_BUILD_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    string(TIMESTAMP DOVA_BUILD_DATE "%Y-%m-%d" UTC)
  endif()
endif()
set_source_files_properties(player/build_info.cpp PROPERTIES COMPILE_DEFINITIONS
  "DOVA_BUILD_DATE=\"${DOVA_BUILD_DATE}\";DOVA_SITE_ROOT=\"${DOVA_SITE_ROOT}\"")

target_sources(dova PRIVATE
  player/movie_source.cpp
  player/name_list.cpp
  player/option_text.cpp
  player/options.cpp
  player/summary_text.cpp
)

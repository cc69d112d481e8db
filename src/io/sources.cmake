target_sources(dova PRIVATE
  io/movie_reader.cpp
)

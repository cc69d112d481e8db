target_sources(dova_io PRIVATE
  io/movie_reader.cpp
)

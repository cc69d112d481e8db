target_sources(dova_enc PRIVATE
  enc/container_writer.cpp
)

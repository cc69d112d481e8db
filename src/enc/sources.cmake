target_sources(dova_enc PRIVATE
  enc/bit_writer.cpp
  enc/container_writer.cpp
)

target_sources(dova_enc PRIVATE
  enc/bit_writer.cpp
  enc/block_candidates.cpp
  enc/container_writer.cpp
  enc/forward_transform.cpp
  enc/plane_encoder.cpp
  enc/png_reader.cpp
  enc/rgb_to_yuv.cpp
  enc/scene_generator.cpp
  enc/stream_writer.cpp
  enc/symbol_coder_choice.cpp
  enc/video_encoder.cpp
  enc/y4m_reader.cpp
)
find_package(PNG REQUIRED)
target_link_libraries(dova_enc PUBLIC PNG::PNG)

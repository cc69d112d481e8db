target_sources(dova_video PRIVATE
  video/coefficients.cpp
  video/inverse_transform.cpp
  video/plane_decoder.cpp
  video/quant_tables.cpp
  video/symbol_coder.cpp
  video/value_streams.cpp
  video/video_decoder.cpp
  video/video_status.cpp
)
# The inverse transform's vector tiers: each file compiled with its own
# instruction set, chosen at run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  target_sources(dova_video PRIVATE video/inverse_transform_sse2.cpp video/inverse_transform_avx2.cpp)
  set_source_files_properties(video/inverse_transform_sse2.cpp PROPERTIES COMPILE_OPTIONS -msse2)
  set_source_files_properties(video/inverse_transform_avx2.cpp PROPERTIES COMPILE_OPTIONS -mavx2)
  set_source_files_properties(video/inverse_transform.cpp PROPERTIES COMPILE_DEFINITIONS DOVA_VIDEO_SIMD)
endif()

target_sources(dova PRIVATE
  video/coefficients.cpp
  video/inverse_transform.cpp
  video/plane_decoder.cpp
  video/quant_tables.cpp
  video/symbol_coder.cpp
  video/value_streams.cpp
  video/video_decoder.cpp
  video/video_status.cpp
)

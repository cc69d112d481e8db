target_sources(dova_blit PRIVATE
  blit/blitter_tables.cpp
  blit/changed_blocks.cpp
  blit/colour_tables.cpp
  blit/convert.cpp
  blit/rect.cpp
  blit/select.cpp
  blit/tsc.cpp
  blit/yv12.cpp
  blit/simd/kernels_plain.cpp
)
# Vector tiers: each file compiled with its own instruction set, chosen at
# run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  target_sources(dova_blit PRIVATE blit/simd/kernels_sse2.cpp blit/simd/kernels_ssse3.cpp
                             blit/simd/kernels_avx2.cpp)
  set_source_files_properties(blit/simd/kernels_sse2.cpp PROPERTIES COMPILE_OPTIONS -msse2)
  set_source_files_properties(blit/simd/kernels_ssse3.cpp PROPERTIES COMPILE_OPTIONS -mssse3)
  set_source_files_properties(blit/simd/kernels_avx2.cpp PROPERTIES COMPILE_OPTIONS -mavx2)
endif()

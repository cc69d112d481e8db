target_sources(dova_audio PRIVATE
  audio/audio_decoder.cpp
  audio/audio_kernels.cpp
  audio/audio_output.cpp
  audio/audio_packet.cpp
  audio/audio_tables.cpp
  audio/audio_transform.cpp
  audio/track_ring.cpp
)
# The AVX2 kernels: their own flags, chosen at run time when the CPU has them.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  target_sources(dova_audio PRIVATE audio/audio_kernels_avx2.cpp)
  set_source_files_properties(audio/audio_kernels_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
  set_source_files_properties(audio/audio_kernels.cpp PROPERTIES COMPILE_DEFINITIONS DOVA_AUDIO_AVX2)
endif()

target_sources(dova_enc PRIVATE
  enc/audio_block_encoder.cpp
  enc/audio_packet_plan.cpp
  enc/audio_sound_file.cpp
  enc/audio_track_encoder.cpp
  enc/container_writer.cpp
)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(dova_enc PUBLIC PkgConfig::SNDFILE)

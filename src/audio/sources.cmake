target_sources(dova PRIVATE
  audio/audio_decoder.cpp
  audio/audio_output.cpp
  audio/audio_packet.cpp
  audio/audio_tables.cpp
  audio/audio_transform.cpp
  audio/track_ring.cpp
)

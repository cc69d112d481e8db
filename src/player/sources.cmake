target_sources(dova PRIVATE
  player/summary_text.cpp
)

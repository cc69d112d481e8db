target_sources(dova PRIVATE
  base/cpu.cpp
)

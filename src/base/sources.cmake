target_sources(dova_base PRIVATE
  base/alloc.cpp
  base/cpu.cpp
)

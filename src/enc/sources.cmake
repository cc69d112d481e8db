# Every .cpp of the encoder library (several parts grow here side by side).
file(GLOB dova_enc_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/enc/*.cpp)
target_sources(dova_enc PRIVATE ${dova_enc_sources})
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(PNG REQUIRED)
target_link_libraries(dova_enc PUBLIC PkgConfig::SNDFILE PNG::PNG)

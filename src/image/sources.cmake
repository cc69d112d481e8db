target_sources(dova_image PRIVATE
  image/png_file.cpp
  image/surface_image.cpp
)
find_package(PNG REQUIRED)
target_link_libraries(dova_image PUBLIC PNG::PNG)

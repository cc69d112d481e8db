/*
 * Turns the movie path and the decoded frame number into the snapshot's file name, has the image
 * code write the newest picture there, and returns the message for the user.
 */
#include "player/snapshot.h"

#include <cstdio>

#include "image/surface_image.h"

namespace dova {

std::string SnapshotPath(const std::string& movie_path, uint32_t frame) {
  size_t slash = movie_path.find_last_of('/');
  size_t dot = movie_path.find_last_of('.');
  // Measured from here, a dot inside a folder name ("a.b/movie") lies before name_start and is not
  // taken for the extension.
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // A dot that starts the name ("/clips/.hidden") is no extension.
  std::string stem = dot != std::string::npos && dot > name_start ? movie_path.substr(0, dot) : movie_path;
  char number[16];
  std::snprintf(number, sizeof number, "-%06u.png", frame);
  return stem + number;
}

std::string TakeSnapshot(Movie* movie, const std::string& movie_path) {
  if (!movie || !movie->frames_decoded) return "No picture to save yet";
  std::string path = SnapshotPath(movie_path, movie->decoded_frame);
  size_t slash = path.find_last_of('/');
  // The success message names only the file, while the failure message keeps the full path.
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!WriteNewestPicturePng(movie, path)) return "Cannot save " + path;
  return "Saved " + name;
}

}  // namespace dova

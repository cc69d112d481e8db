/*
 * Turns the player's switches into the movie core's one-shot settings and opens a movie by path,
 * or by byte offset within the player's own program file or another file; the offset forms open
 * and seek the file here and hand its handle to the core.
 */
#include "player/movie_source.h"

#include "core/error_text.h"
#include "core/open_movie.h"

namespace dova {

void PresetOpenSettings(const PlayerOptions& o) {
  if (o.rate_given) PresetFrameRate(o.rate.numerator, static_cast<uint32_t>(o.rate.denominator));
  if (o.track) {
    uint32_t id = static_cast<uint32_t>(o.track);
    PresetTracks(1, &id);
  }
  if (o.read_speed) PresetSimulatedSpeed(o.read_speed);
  // -1 means no read-ahead was given; 0 is still handed on.
  if (o.read_ahead != -1) PresetReadAhead(o.read_ahead);
}

Movie* OpenNamedMovie(const MovieName& name, uint32_t request, FileHandle* file) {
  *file = kNoFile;
  if (name.kind == MovieName::kPath) return OpenMovie(name.path.c_str(), request);
  bool own = name.kind == MovieName::kOwnProgram;
  const char* failure = own ? "Error opening EXE file." : "Error opening file.";
  FileHandle f = OpenFileForReading(own ? OwnProgramPath().c_str() : name.path.c_str());
  if (f == kNoFile || !SeekFile(f, name.offset)) {
    if (f != kNoFile) CloseFile(f);
    SetMovieErrorText(failure);
    return nullptr;
  }
  MovieSource source;
  source.file = f;
  Movie* movie = OpenMovie(source, request | kSourceFileHandle);
  if (!movie) {
    CloseFile(f);
    return nullptr;
  }
  *file = f;
  return movie;
}

}  // namespace dova

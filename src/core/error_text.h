// The process-wide text naming the movie core's last failure.
#pragma once

namespace dova {

// The last failure's text ("" when none); up to 255 characters.
const char* MovieErrorText();
// Sets the text (null clears it); longer texts are cut to 255 characters.
void SetMovieErrorText(const char* text);

}  // namespace dova

/*
 * Holds the last failure's text in one fixed process-wide 256-byte buffer, cut to 255 characters
 * and always terminated.
 */
#include "core/error_text.h"

#include <cstring>

namespace dova {
namespace {
char g_error_text[256];
}

const char* MovieErrorText() { return g_error_text; }

void SetMovieErrorText(const char* text) {
  if (!text) text = "";
  std::strncpy(g_error_text, text, sizeof g_error_text - 1);
  g_error_text[sizeof g_error_text - 1] = '\0';
}

}  // namespace dova

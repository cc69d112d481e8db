#include "player/string_resource.h"

#include <array>
#include <cstring>

namespace dova {
namespace {

constexpr std::array<char, kTemplateSize + 1> MakeTemplate() {
  std::array<char, kTemplateSize + 1> t{};
  size_t n = sizeof kTemplateMarker - 1;
  for (size_t i = 0; i < kTemplateSize; ++i) t[i] = i < n ? kTemplateMarker[i] : kTemplatePad;
  t[kTemplateSize] = '\0';
  return t;
}

// The one copy of the template in the program, kept by the linker. It is not
// const, so no debug record repeats its bytes, and it is read through
// volatile accesses so that the compiler never uses its built value.
[[gnu::used]] std::array<char, kTemplateSize + 1> g_string_resource = MakeTemplate();

}  // namespace

std::string OptionPrefix() {
  const volatile char* bytes = g_string_resource.data();
  std::string text;
  for (size_t i = 0; i + 1 < kTemplateSize; ++i) {
    char c = bytes[i];
    if (c == kTemplatePad || c == '\0') break;
    text += c;
  }
  return text == kTemplateMarker ? std::string() : text;
}

}  // namespace dova

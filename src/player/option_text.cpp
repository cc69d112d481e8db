#include "player/option_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <numeric>

namespace dova {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Characters a switch argument is made of ("-1.5", "30;1.001").
bool IsArgumentChar(char c) { return IsDigit(c) || c == '.' || c == ';' || c == '-'; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Digits with an optional point and fraction digits, as an unsigned value over
// a power of ten; false when no digit starts at p.
bool ParseDecimal(const std::string& s, size_t* p, uint64_t* value, uint64_t* scale) {
  constexpr uint64_t kCap = 100000000000000000ull;  // 1e17: keeps products in range
  if (*p >= s.size() || !IsDigit(s[*p])) return false;
  *value = 0;
  *scale = 1;
  for (; *p < s.size() && IsDigit(s[*p]); ++*p)
    if (*value < kCap) *value = *value * 10 + static_cast<uint64_t>(s[*p] - '0');
  if (*p + 1 < s.size() && s[*p] == '.' && IsDigit(s[*p + 1]))
    for (++*p; *p < s.size() && IsDigit(s[*p]); ++*p)
      if (*value < kCap && *scale < kCap) *value = *value * 10 + static_cast<uint64_t>(s[*p] - '0'), *scale *= 10;
  return true;
}

// Reduces n/d and scales both down until they fit 31 bits.
void Reduce(uint64_t* n, uint64_t* d) {
  uint64_t g = std::gcd(*n, *d);
  if (g > 1) *n /= g, *d /= g;
  while (*n > 0x7FFFFFFFull || *d > 0x7FFFFFFFull) *n /= 10, *d /= 10;
}

}  // namespace

bool RegularFileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void OptionText::Append(const std::string& more) {
  if (more.empty()) return;
  if (!text_.empty() && !IsBlank(text_.back())) text_ += ' ', marks_ += ' ';
  size_t from = text_.size();
  text_ += more;
  marks_.append(more.size(), ' ');
  MarkSwitches(from);
}

// Marks every switch start from position from on: words starting with '/'
// (or '-' and a letter, rewritten to '/') that name no existing file, and the
// switches chained directly behind a switch of such a word.
void OptionText::MarkSwitches(size_t from) {
  size_t i = from, n = text_.size();
  while (i < n) {
    while (i < n && IsBlank(text_[i])) ++i;
    if (i >= n) break;
    size_t start = i;
    bool quoted = false;
    for (; i < n && (quoted || !IsBlank(text_[i])); ++i)
      if (text_[i] == '"') quoted = !quoted;
    std::string word = text_.substr(start, i - start);
    bool dash = word.size() > 1 && word[0] == '-' &&
                (std::isalpha(static_cast<unsigned char>(word[1])) || word[1] == '!' || word[1] == '#');
    if ((word[0] != '/' && !dash) || probe_(word) || probe_(word + ".dov")) continue;
    if (dash) text_[start] = '/';
    for (size_t p = start; p < i;) {
      marks_[p] = '/';
      size_t q = p + 1;
      if (q < i && text_[q] == '-') ++q;
      if (q < i) ++q;
      while (q < i && IsArgumentChar(text_[q])) ++q;
      if (q >= i || text_[q] != '/') break;
      p = q;
    }
  }
}

size_t OptionText::FindSwitch(char letter, size_t from) const {
  for (size_t i = from; i + 1 < text_.size(); ++i)
    if (marks_[i] == '/' && Lower(text_[i + 1]) == Lower(letter)) return i;
  return std::string::npos;
}

// A switch runs from its '/' over the letter and its argument up to the next
// blank or '/'; an argument starting with a double quote runs to the closing one.
size_t OptionText::SwitchEnd(size_t start) const {
  size_t p = start + 2;
  if (p < text_.size() && text_[p] == '"') {
    size_t close = text_.find('"', p + 1);
    return close == std::string::npos ? text_.size() : close;
  }
  while (p < text_.size() && !IsBlank(text_[p]) && text_[p] != '/') ++p;
  return p;
}

void OptionText::Erase(size_t pos, size_t count) {
  text_.erase(pos, count);
  marks_.erase(pos, count);
}

std::string OptionText::ApplyCancels() {
  std::string letters;
  for (size_t i = FindSwitch('-', 0); i != std::string::npos; i = FindSwitch('-', i)) {
    if (i + 2 >= text_.size()) {
      Erase(i, text_.size() - i);
      break;
    }
    char letter = Lower(text_[i + 2]);
    letters += letter;
    for (size_t j = FindSwitch(letter, 0); j != std::string::npos && j < i; j = FindSwitch(letter, j)) {
      // An earlier switch whose argument runs on (an unclosed quote) ends at the cancel.
      size_t end = std::min(SwitchEnd(j), i);
      Erase(j, end - j);
      i -= end - j;
    }
    Erase(i, 3);
  }
  return letters;
}

void OptionText::RemoveSwitches(const std::string& letters) {
  for (char letter : letters)
    for (size_t j = FindSwitch(letter, 0); j != std::string::npos; j = FindSwitch(letter, j))
      Erase(j, SwitchEnd(j) - j);
}

bool OptionText::TakeQuickPlay() {
  for (size_t i = FindSwitch('!', 0); i != std::string::npos; i = FindSwitch('!', i + 1))
    if (i + 2 >= text_.size() || static_cast<unsigned char>(text_[i + 2]) <= '/') {
      Erase(i, 2);
      return true;
    }
  return false;
}

bool OptionText::TakeFlag(char letter) {
  for (size_t i = FindSwitch(letter, 0); i != std::string::npos; i = FindSwitch(letter, i + 1))
    if (i + 2 >= text_.size() || static_cast<unsigned char>(text_[i + 2]) <= '/') {
      Erase(i, 2);
      return true;
    }
  return false;
}

namespace {
// Where a signed argument starts behind "/X": a digit, or '-' and a digit.
bool ArgumentAt(const std::string& s, size_t p) {
  return p < s.size() && (IsDigit(s[p]) || (s[p] == '-' && p + 1 < s.size() && IsDigit(s[p + 1])));
}
}  // namespace

bool OptionText::TakeNumber(char letter, int32_t* value) {
  for (size_t i = FindSwitch(letter, 0); i != std::string::npos; i = FindSwitch(letter, i + 1)) {
    size_t p = i + 2;
    if (!ArgumentAt(text_, p)) continue;
    bool negative = text_[p] == '-';
    if (negative) ++p;
    int64_t v = 0;
    for (; p < text_.size() && IsDigit(text_[p]); ++p)
      v = std::min<int64_t>(v * 10 + (text_[p] - '0'), int64_t{1} << 32);
    v = negative ? -v : v;
    v = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    *value = static_cast<int32_t>(v);
    Erase(i, p - i);
    return true;
  }
  return false;
}

bool OptionText::TakeFraction(char letter, Fraction* value) {
  for (size_t i = FindSwitch(letter, 0); i != std::string::npos; i = FindSwitch(letter, i + 1)) {
    size_t p = i + 2;
    if (!ArgumentAt(text_, p)) continue;
    bool negative = text_[p] == '-';
    if (negative) ++p;
    uint64_t n, d;
    ParseDecimal(text_, &p, &n, &d);
    Reduce(&n, &d);
    uint64_t n2, d2;
    size_t q = p + 1;
    if (p < text_.size() && text_[p] == ';' && ParseDecimal(text_, &q, &n2, &d2)) {
      Reduce(&n2, &d2);
      n *= d2;
      d *= n2;
      Reduce(&n, &d);
      p = q;
    }
    if (d == 0) d = 1;
    value->numerator = negative ? -static_cast<int32_t>(n) : static_cast<int32_t>(n);
    value->denominator = static_cast<int32_t>(d);
    Erase(i, p - i);
    return true;
  }
  return false;
}

bool OptionText::HasSwitchLeft() const { return marks_.find('/') != std::string::npos; }

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    bool blank = a.empty();
    for (char c : a) blank |= IsBlank(c);
    if (!line.empty()) line += ' ';
    line += blank ? '"' + a + '"' : a;
  }
  return line;
}

}  // namespace dova

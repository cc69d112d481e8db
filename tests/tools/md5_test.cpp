/*
 * Checks the Md5 hex digest of empty input and of "abc" repeated 100 times, the second fed in two
 * Update calls split at several places around the 64-byte block size, including empty first and
 * second parts.
 */
#include <gtest/gtest.h>

#include <string>

#include "dovatool/md5.h"

namespace dova::tool {
namespace {

TEST(Md5, KnownDigestsWhateverTheSplit) {
  Md5 empty;
  EXPECT_EQ(empty.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
  std::string abc;
  for (int i = 0; i < 100; ++i) abc += "abc";
  for (size_t split : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{200}}) {
    Md5 md5;
    md5.Update(abc.data(), split);
    md5.Update(abc.data() + split, abc.size() - split);
    EXPECT_EQ(md5.HexDigest(), "f571117acbd8153c8dc3c81b8817773a") << split;
  }
}

}  // namespace
}  // namespace dova::tool

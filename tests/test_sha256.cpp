// The SHA-256 digest: the published test vectors, whole and given in
// pieces of every size.
#include "base/Sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Hashes each message twice over, once whole through Sha256Hex and then through a fresh Sha256 fed
// by Add, and expects the same digest from both.
TEST(Sha256, PublishedVectorsWholeAndInPieces) {
  const struct {
    std::string bytes, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.digest, Sha256Hex(c.bytes)) << c.bytes.size() << " bytes";
    // SHA-256 works on blocks of 64 bytes: pieces of 1 and 63 leave a block unfinished between
    // calls, while 4096 gives 64 whole blocks at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{4096}}) {
      Sha256 sha;
      // The empty message makes no call to Add.
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) sha.Add(std::string_view(c.bytes).substr(at, piece));
      EXPECT_EQ(c.digest, sha.HexDigest()) << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace vantrel

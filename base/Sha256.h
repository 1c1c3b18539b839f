// The SHA-256 digest of bytes given in pieces, as `sha256sum` prints it
// (64 lower-case hexadecimal digits), by OpenSSL's libcrypto. Records which
// input a run read without reading it a second time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace vantrel {

class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest of every piece added; the object takes no more pieces.
  std::string HexDigest();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// The digest of bytes held whole.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vantrel

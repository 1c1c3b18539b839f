// The SHA-256 digest of bytes given in pieces, as `sha256sum` prints it
// (64 lower-case hexadecimal digits), by OpenSSL's libcrypto, or on Windows
// by the system's BCrypt. Records which input a run read without reading it
// a second time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vantrel {

class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest of every piece added; the object takes no more pieces.
  std::string HexDigest();

 private:
  struct State;  // the library's hashing state
  struct Free {
    void operator()(State* state) const;
  };
  std::unique_ptr<State, Free> state_;
};

// The digest of bytes held whole.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vantrel

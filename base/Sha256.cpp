// SHA-256 through libcrypto, or through BCrypt on Windows.
#include "base/Sha256.h"

#ifdef _WIN32
#include "base/WindowsApi.h"

#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <algorithm>

#include "base/Errors.h"

namespace vantrel {

namespace {

std::string HexOf(const unsigned char* digest, std::size_t size) {
  // The high four bits come first and leading zeros are kept, so byte 0x0A gives "0a" and the text
  // is always twice size long.
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

// Every failure of the hashing library surfaces as this one exception, whatever its cause.
[[noreturn]] void Fail() { throw EOutOfMemory("Out of memory"); }

}  // namespace

#ifdef _WIN32

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

// Goes in reverse order of creation, the hash before the provider it came from. Either handle may
// still be null when the constructor stopped halfway.
void Sha256::Free::operator()(State* state) const {
  if (state->hash != nullptr) ::BCryptDestroyHash(state->hash);
  if (state->algorithm != nullptr) ::BCryptCloseAlgorithmProvider(state->algorithm, 0);
  delete state;
}

Sha256::Sha256() : state_(new State) {
  // The provider must be open before the hash is created from it, which the || guarantees. If
  // either step fails, Fail throws, and state_, already built, releases what was obtained.
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !BCRYPT_SUCCESS(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
    Fail();
  }
}

void Sha256::Add(std::string_view bytes) {
  // BCryptHashData takes at most a ULONG of bytes at a time.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // A text of 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. The digest does not depend on where
  // the cuts fall, and an empty text makes no call.
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    const std::size_t size = std::min(kPiece, bytes.size() - done);
    // The cast is there because BCryptHashData takes a pointer to non-const bytes, though it only
    // reads them.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done));
    if (!BCRYPT_SUCCESS(::BCryptHashData(state_->hash, data, static_cast<ULONG>(size), 0))) Fail();
  }
}

std::string Sha256::HexDigest() {
  unsigned char digest[32];
  // Finishing uses up the hash object, so HexDigest can be called only once. The buffer must be
  // exactly the digest's 32 bytes.
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, digest, sizeof digest, 0))) Fail();
  return HexOf(digest, sizeof digest);
}

#else

struct Sha256::State {
  // May be null when allocation fails. The constructor tests it before use, and EVP_MD_CTX_free
  // accepts null.
  EVP_MD_CTX* context = EVP_MD_CTX_new();
};

void Sha256::Free::operator()(State* state) const {
  EVP_MD_CTX_free(state->context);
  delete state;
}

Sha256::Sha256() : state_(new State) {
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) Fail();
}

void Sha256::Add(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) Fail();
}

std::string Sha256::HexDigest() {
  // Sized for the largest digest libcrypto offers. EVP_DigestFinal_ex sets size to the 32 bytes
  // written here, and only those are turned into text.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->context, digest, &size) != 1) Fail();
  return HexOf(digest, size);
}

#endif

std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Add(bytes);
  return sha.HexDigest();
}

}  // namespace vantrel

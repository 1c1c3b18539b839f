// The program's failure vocabulary: every failure that can end a read, a run
// or a report is one of these types, thrown where the fault is and caught only
// by the run command. Tests compare both the type and the message.
#pragma once

#include <stdexcept>
#include <string>

namespace vantrel {

// The general failure: carries a message text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// The input file cannot be opened for reading. Its message is empty.
class EFichierEntreeEronne : public Exception {
 public:
  EFichierEntreeEronne() : Exception("") {}
};

// A size or a divisor is out of range. The message is the tag naming the
// check: "n", "Tot", "Nkk", "Nkkj", "Pbt", "Tot2kk", "Tot2kkj", "DHtkk".
class EOutOfRange : public Exception {
 public:
  explicit EOutOfRange(const std::string& tag) : Exception(tag) {}
};

// A value of the input file that is not a valid number.
class EMalformedInput : public Exception {
 public:
  explicit EMalformedInput(const std::string& message) : Exception(message) {}
};

// An input/output failure, carrying the operating system's error code.
class EInOutError : public Exception {
 public:
  EInOutError(const std::string& message, int errorCode)
      : Exception(message), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

// The input file was opened but a read failed: its message names the file
// and the cause; the run command treats it as an input file that cannot be
// read (vantrel-batch exit status 2).
class EInputReadError : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

// Floating-point faults: raised at the operation where they occur, so no
// computation ever yields an infinity or a not-a-number.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

// A whole-number total that leaves the 32-bit signed range; the message names
// the total ("Tot", "AlleleTotal", ...).
class EIntOverflow : public Exception {
 public:
  explicit EIntOverflow(const std::string& what)
      : Exception("Integer overflow: " + what + " is beyond the 32-bit range") {}
};

// The sizes of a table need more memory than the machine has.
class EOutOfMemory : public Exception {
 public:
  explicit EOutOfMemory(const std::string& message) : Exception(message) {}
};

}  // namespace vantrel

// The program's failure vocabulary: every failure that can end a read, a run
// or a report is one of these types, thrown where the fault is and caught only
// by the run command. Each type says which kind of failure it is; the run
// command's table of outcomes (run/Outcomes.h) says how each kind is shown
// and which exit status it gives. Tests compare both the type and the message.
#pragma once

#include <stdexcept>
#include <string>

namespace vantrel {

// Every way one run can end: completed, or stopped by one kind of failure.
// In the order of the table of outcomes (run/Outcomes.cpp), which checks it.
enum class RunOutcome {
  Completed,
  WrongArguments,
  FilesNotChosen,
  ArgumentRefused,
  InputNotFound,
  InputUnreadable,
  TooFewPopulations,
  OutOfRange,
  MalformedInput,
  FloatingPoint,
  InputOutput,
  OutOfMemory,
  IntegerOverflow,
  OtherFailure,
  Interrupted,
};

// The general failure: carries a message text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  // The outcome of a run that this failure ends.
  virtual RunOutcome Outcome() const { return RunOutcome::OtherFailure; }
};

// The input file cannot be opened for reading. Its message is empty.
class EFichierEntreeEronne : public Exception {
 public:
  EFichierEntreeEronne() : Exception("") {}
  RunOutcome Outcome() const override { return RunOutcome::InputNotFound; }
};

// A size or a divisor is out of range. The message is the tag naming the
// check: "n", "Tot", "Nkk", "Nkkj", "Pbt", "Tot2kk", "Tot2kkj", "DHtkk".
class EOutOfRange : public Exception {
 public:
  explicit EOutOfRange(const std::string& tag) : Exception(tag) {}
  RunOutcome Outcome() const override { return RunOutcome::OutOfRange; }
};

// The table has fewer than three populations: the range check "n" of the
// reader.
class ETooFewPopulations : public EOutOfRange {
 public:
  ETooFewPopulations() : EOutOfRange("n") {}
  RunOutcome Outcome() const override { return RunOutcome::TooFewPopulations; }
};

// A value of the input file that is not a valid number.
class EMalformedInput : public Exception {
 public:
  explicit EMalformedInput(const std::string& message) : Exception(message) {}
  RunOutcome Outcome() const override { return RunOutcome::MalformedInput; }
};

// An input/output failure: its message names the file and the cause
// (base/Shown.h, CannotText).
class EInOutError : public Exception {
 public:
  using Exception::Exception;
  RunOutcome Outcome() const override { return RunOutcome::InputOutput; }
};

// The input file was opened but a read failed: its message names the file
// and the cause.
class EInputReadError : public EInOutError {
 public:
  using EInOutError::EInOutError;
  RunOutcome Outcome() const override { return RunOutcome::InputUnreadable; }
};

// Floating-point faults: raised at the operation where they occur, so no
// computation ever yields an infinity or a not-a-number.
class EMathError : public Exception {
 public:
  using Exception::Exception;
  RunOutcome Outcome() const override { return RunOutcome::FloatingPoint; }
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

// A population of a delimited table with fewer than two genes, named with
// what to do. The run ends as the analysis would have ended on that table:
// out of range where the rarefaction size is the size the analysis checks
// first (0 with an empty population, else 1), a floating-point failure
// otherwise.
class ETooFewGenes : public Exception {
 public:
  ETooFewGenes(const std::string& message, RunOutcome outcome) : Exception(message), outcome_(outcome) {}
  RunOutcome Outcome() const override { return outcome_; }

 private:
  RunOutcome outcome_;
};

// A whole-number total that leaves the 32-bit signed range; the message names
// the total ("Tot", "AlleleTotal", ...).
class EIntOverflow : public Exception {
 public:
  explicit EIntOverflow(const std::string& what)
      : Exception("Integer overflow: " + what + " is beyond the 32-bit range") {}
  RunOutcome Outcome() const override { return RunOutcome::IntegerOverflow; }
};

// The sizes of a table need more memory than the machine has.
class EOutOfMemory : public Exception {
 public:
  explicit EOutOfMemory(const std::string& message) : Exception(message) {}
  RunOutcome Outcome() const override { return RunOutcome::OutOfMemory; }
};

// An option that the command line or the table does not allow (a
// resampling of fractional counts, a jackknife over three populations).
class EArgument : public Exception {
 public:
  explicit EArgument(const std::string& message) : Exception(message) {}
  RunOutcome Outcome() const override { return RunOutcome::ArgumentRefused; }
};

// One file given for two uses of a run (the input and an output, or two
// outputs): a wrong argument, whose message names both uses.
class EPathClash : public Exception {
 public:
  explicit EPathClash(const std::string& message) : Exception(message) {}
  RunOutcome Outcome() const override { return RunOutcome::WrongArguments; }
};

// The user stopped the run (Ctrl-C) at a point where every file is whole or
// as it was; `written` says which files the run had written by then.
class EInterrupted : public Exception {
 public:
  explicit EInterrupted(const std::string& written = "nothing was written")
      : Exception("Interrupted: " + written) {}
  RunOutcome Outcome() const override { return RunOutcome::Interrupted; }
};

// A figure that cannot be drawn as asked: a file name without a figure
// format, an unknown kind of figure, a kind whose values were not given.
class EFigure : public EArgument {
 public:
  using EArgument::EArgument;
};

}  // namespace vantrel

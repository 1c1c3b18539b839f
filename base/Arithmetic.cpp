// The x87 precision control: set to 64 bits for the program's first thread
// before main, and by each worker thread when it starts.
#include "base/Arithmetic.h"

namespace vantrel {

#ifdef VANTREL_HARDWARE_EXTENDED
namespace {

constexpr uint16_t kPrecisionControl = 0x300;  // bits 8 and 9; both set: 64-bit significands

uint16_t ControlWord() {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

[[maybe_unused]] const bool precisionSetAtStart = (SetExtendedPrecision(), true);

}  // namespace

void SetExtendedPrecision() {
  if ((ControlWord() & kPrecisionControl) == kPrecisionControl) return;
  const uint16_t word = ControlWord() | kPrecisionControl;
  __asm__ volatile("fldcw %0" : : "m"(word));
  if ((ControlWord() & kPrecisionControl) != kPrecisionControl) {
    throw Exception("the x87 precision control does not stay at 64 bits");
  }
}
#endif

}  // namespace vantrel

// The program's version, shown in the window and by vantrel-batch --version.
#pragma once

namespace vantrel {
inline constexpr const char* kVersion = "1.02";
}

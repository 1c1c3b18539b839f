// The colours of the figures: the Okabe-Ito palette, which stays
// distinguishable with the common forms of colour blindness, and the greys
// of axes and grid lines.
#pragma once

namespace vantrel {

struct Colour {
  double red, green, blue;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kOrange{0.902, 0.624, 0};        // #E69F00
inline constexpr Colour kSkyBlue{0.337, 0.706, 0.914};   // #56B4E9
inline constexpr Colour kBluishGreen{0, 0.620, 0.451};   // #009E73
inline constexpr Colour kBlue{0, 0.447, 0.698};          // #0072B2
inline constexpr Colour kVermillion{0.835, 0.369, 0};    // #D55E00
inline constexpr Colour kReddishPurple{0.800, 0.475, 0.655};  // #CC79A7
inline constexpr Colour kGrey{0.6, 0.6, 0.6};
inline constexpr Colour kLightGrey{0.88, 0.88, 0.88};

// The colours of the curves of single populations, black left for the
// pooled sample; not yellow, too faint on white for a line or its name.
inline constexpr Colour kSeriesColours[] = {kBlue,    kOrange,        kBluishGreen,
                                            kVermillion, kSkyBlue, kReddishPurple};

}  // namespace vantrel

/*
 * Builds the two constant tables that pair each output name with a function reading its value from
 * the results. The macros expand to a row whose lambda captures nothing, so that it converts to
 * the plain function pointer the structs hold. A new row also needs the array size raised here and
 * in the header; a size larger than the rows would leave null pointers behind.
 */
#include "analysis/Statistics.h"

#include <cmath>

#include "base/Errors.h"

namespace vantrel {

#define VANTREL_TOTAL(name, expression) \
  TotalStatistic { name, [](const Results& r) -> double { return expression; } }
// The output name is the field's own name, so renaming a field in Results would rename it in the
// outputs too.
#define VANTREL_PER_POPULATION(field) \
  PopulationStatistic { #field, [](const Results& r, int32_t p) { return r.field[p]; } }

const std::array<TotalStatistic, 11> kTotalStatistics = {
    VANTREL_TOTAL("NbAll", r.NbAll),   VANTREL_TOTAL("NbPop", r.NbPop),
    VANTREL_TOTAL("Tot", r.Tot),       VANTREL_TOTAL("MeanN", r.MeanN),
    VANTREL_TOTAL("HarmonicN", r.HarmonicN), VANTREL_TOTAL("hS", r.hS),
    VANTREL_TOTAL("hT", r.hT),         VANTREL_TOTAL("Gst", r.Gst),
    VANTREL_TOTAL("RS", r.RS),         VANTREL_TOTAL("RT", r.Pbt),
    VANTREL_TOTAL("RST", r.RST),
};

const std::array<PopulationStatistic, 15> kPopulationStatistics = {
    VANTREL_PER_POPULATION(N),
    VANTREL_PER_POPULATION(NAll),
    VANTREL_PER_POPULATION(Hk),
    VANTREL_PER_POPULATION(VarHk),
    PopulationStatistic{"Hk_se",
                        [](const Results& r, int32_t p) {
                          if (r.VarHk[p] < 0) throw EInvalidOp();
                          return std::sqrt(r.VarHk[p]);  // correctly rounded: rounded once
                        }},
    VANTREL_PER_POPULATION(Pb),
    VANTREL_PER_POPULATION(DHs),
    VANTREL_PER_POPULATION(DHt),
    VANTREL_PER_POPULATION(DGst),
    VANTREL_PER_POPULATION(Ct),
    VANTREL_PER_POPULATION(Cs),
    VANTREL_PER_POPULATION(Cd),
    VANTREL_PER_POPULATION(Crt),
    VANTREL_PER_POPULATION(Crs),
    VANTREL_PER_POPULATION(Crd),
};

#undef VANTREL_TOTAL
#undef VANTREL_PER_POPULATION

}  // namespace vantrel

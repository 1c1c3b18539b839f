// What the results window shows of one run: what the run computed, what the
// read and the run told the user, and how the run was asked for, so that the
// next run starts from the same settings. KeptProducts is the output that
// takes the products from the run command, beside the files a run writes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Output.h"
#include "figures/FigureOutput.h"
#include "input/ReadOptions.h"
#include "run/RunRequest.h"

namespace vantrel {

// The analysis a run is asked for beside its files.
struct RunSettings {
  std::string inputPath;
  std::string outputPath;  // the report's file; none for a run that writes no report
  ReadOptions readOptions;
  bool jackknife = false;
  std::optional<BootstrapOptions> bootstrap;
};

struct RunRecord {
  RunSettings settings;
  std::shared_ptr<const RunProducts> products;  // none until a run completes
  std::vector<std::string> notices, warnings;
};

// Keeps a copy of the products of the run: the whole rarefaction curve (the
// curve file needs it), the curve to each sample's size (the curves'
// figure, with the standard errors beyond n that it draws with the
// window's options), and the jackknife and bootstrap as asked.
class KeptProducts final : public Output {
 public:
  KeptProducts(bool jackknife, std::optional<BootstrapOptions> bootstrap)
      : jackknife_(jackknife), bootstrap_(bootstrap) {}
  OutputNeeds Needs() const override {
    return {CurveExtent::Whole, jackknife_, bootstrap_, true, CurveErrorsDrawn(FigureOptions{})};
  }
  std::vector<std::string> Paths() const override { return {}; }
  std::string Use() const override { return "the results window"; }
  void Write(const RunProducts& products, const OutputNotes& /*notes*/) const override {
    kept_ = std::make_shared<const RunProducts>(products);
  }
  std::shared_ptr<const RunProducts> Products() const { return kept_; }

 private:
  bool jackknife_;
  std::optional<BootstrapOptions> bootstrap_;
  mutable std::shared_ptr<const RunProducts> kept_;
};

// The arguments of vantrel-batch for a run with these settings and these
// options of its outputs (say "--table", "t.json"): what the outputs record
// as the run's command line, so that the batch tool given them writes the
// same files.
std::vector<std::string> BatchArguments(const RunSettings& settings, const std::vector<std::string>& outputOptions);

// The request of a run with these settings: the report when there is an
// output file, then the products kept for the results window.
RunRequest RequestOf(const RunSettings& settings, const std::shared_ptr<const KeptProducts>& kept);

}  // namespace vantrel

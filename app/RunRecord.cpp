/*
 * Turns run settings into a request: RequestOf fills in the input, the read options and the
 * outputs, and takes the matching command line from BatchArguments.
 */
#include "app/RunRecord.h"

#include "base/OutputText.h"
#include "report/Report.h"

namespace vantrel {

std::vector<std::string> BatchArguments(const RunSettings& settings, const std::vector<std::string>& outputOptions) {
  std::vector<std::string> arguments;
  if (settings.readOptions.rarefactionSize) {
    arguments.insert(arguments.end(), {"--n", std::to_string(*settings.readOptions.rarefactionSize)});
  }
  if (settings.readOptions.transpose) arguments.emplace_back("--transpose");
  arguments.insert(arguments.end(), outputOptions.begin(), outputOptions.end());
  if (settings.jackknife) arguments.emplace_back("--jackknife");
  if (const std::optional<BootstrapOptions>& bootstrap = settings.bootstrap) {
    arguments.insert(arguments.end(), {"--bootstrap", std::to_string(bootstrap->replicates), "--seed",
                                       std::to_string(bootstrap->seed), "--level", ShortestText(bootstrap->level),
                                       "--interval", NameOf(bootstrap->interval)});
    // Observed is never spelled out, so its command line has no --resample.
    if (bootstrap->resample != Resampling::Observed) {
      arguments.insert(arguments.end(), {"--resample", NameOf(bootstrap->resample)});
    }
  }
  arguments.push_back(settings.inputPath);
  if (!settings.outputPath.empty()) arguments.push_back(settings.outputPath);
  return arguments;
}

// The request shares ownership of kept, so the caller can read the products through its own
// pointer after the run.
RunRequest RequestOf(const RunSettings& settings, const std::shared_ptr<const KeptProducts>& kept) {
  RunRequest request;
  request.inputPath = settings.inputPath;
  request.readOptions = settings.readOptions;
  request.arguments = BatchArguments(settings, {});
  if (!settings.outputPath.empty()) request.outputs.push_back(std::make_shared<ReportOutput>(settings.outputPath));
  request.outputs.push_back(kept);
  return request;
}

}  // namespace vantrel

#include "app/RunRecord.h"

#include "report/Report.h"

namespace vantrel {

RunRequest RequestOf(const RunSettings& settings, const std::shared_ptr<const KeptProducts>& kept) {
  RunRequest request;
  request.inputPath = settings.inputPath;
  request.readOptions = settings.readOptions;
  if (!settings.outputPath.empty()) request.outputs.push_back(std::make_shared<ReportOutput>(settings.outputPath));
  request.outputs.push_back(kept);
  return request;
}

}  // namespace vantrel

#include "run/PathClashes.h"

#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/FileIdentity.h"
#include "base/Shown.h"

namespace vantrel {
namespace {

// What a file is on the disk: an existing file's identity, or the absolute
// name of a file still to be made.
struct Identity {
  FileIdentity stored;
  std::string absoluteName;  // empty for an existing file
  bool operator==(const Identity&) const = default;
};

// The identity of the file at path; none for a terminal, a pipe, a device
// (nothing stored to replace) and a name that cannot be resolved (its write
// fails on its own).
std::optional<Identity> IdentityOf(const std::string& path) {
  const NameFacts facts = FactsOf(path);
  if (facts.kind == NameKind::Stream) return std::nullopt;
  if (facts.kind == NameKind::Stored) return Identity{facts.identity, {}};
  const std::optional<std::string> name = AbsoluteName(path);
  if (!name) return std::nullopt;
  return Identity{{}, *name};
}

struct Use {
  std::string what;  // "the input", "the report", ...
  std::string path;
  Identity identity;
  bool input;  // the input, which the report may be appended to
};

}  // namespace

void CheckPathClashes(const RunRequest& request) {
  std::vector<Use> uses;
  auto add = [&uses](const std::string& what, const std::string& path, bool appends, bool input) {
    if (!input && !appends && IsDanglingLink(path)) {
      throw EInOutError(CannotText("write", path, "a symbolic link to a missing file; nothing was written"));
    }
    const std::optional<Identity> identity = IdentityOf(path);
    if (!identity) return;
    for (const Use& earlier : uses) {
      if (earlier.identity == *identity && !(earlier.input && appends)) {
        throw EPathClash(earlier.what + " " + ShownPath(earlier.path) + " and " + what + " " + ShownPath(path) +
                         " are the same file: give each its own");
      }
    }
    uses.push_back({what, path, *identity, input});
  };
  if (request.inputPath != "-") add("the input", request.inputPath, false, true);
  for (const auto& output : request.outputs) {
    for (const std::string& path : output->Paths()) add(output->Use(), path, output->Appends(), false);
  }
}

}  // namespace vantrel

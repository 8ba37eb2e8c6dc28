/*
 * Works out which account numbers belong to the login from the text of krm.conf. The reader
 * fetches the file's bytes and hands them to the parser, which walks the config lines, passes over
 * other keys and lets one helper judge each candidate value. The result carries the range in
 * force, the line that set it and the first line refused. A refused line does not stop the walk,
 * so a later good line can still set the range.
 */
#include "login/account_range.h"

#include <optional>

#include "base/config_lines.h"
#include "base/io_error.h"
#include "base/small_file.h"
#include "base/whole_number.h"

namespace krm::login {

namespace {

// krm.conf is a short text; a longer one is read this far (as the bulletins read it).
constexpr size_t kMostConfigBytes = 64 * 1024;

std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::optional<long long> decimal(std::string_view text) {
  // The cap of six characters keeps the conversion far from overflow. It counts padding too, so
  // "0020000" is refused for its seven characters.
  if (text.empty() || text.size() > 6) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return parseWholeNumber(text, NumberForm::kDecimal);
}

// "" when value is a range the login may have, else why not.
std::string valueProblem(std::string_view value, AccountRange& range) {
  // The first dash splits the value: "20000 - 32757" gives 20000 and 32757, while "-5-10" leaves
  // an empty LOW and is refused.
  const size_t dash = value.find('-');
  const std::optional<long long> low =
      dash == std::string_view::npos ? std::nullopt : decimal(trimmed(value.substr(0, dash)));
  const std::optional<long long> high =
      dash == std::string_view::npos ? std::nullopt : decimal(trimmed(value.substr(dash + 1)));
  if (!low || !high) return "is not of the form LOW-HIGH";
  // This test comes before the one on LOW, so "0-40000" is reported as reaching the computer
  // commanders' accounts.
  if (*high > kHighestLoginAccount) {
    return "reaches the computer commanders' accounts " + std::to_string(kHighestLoginAccount + 1) +
           "..32767";
  }
  if (*low < 1 || *low > *high) return "does not run from a LOW of 1 or more up to its HIGH";
  range = AccountRange{*low, *high};
  return "";
}

}  // namespace

std::string rangeText(const AccountRange& range) {
  return std::to_string(range.low) + ".." + std::to_string(range.high);
}

AccountRangeSetting parseAccountRange(std::string_view bytes) {
  AccountRangeSetting setting;
  for (const ConfigLine& line : splitConfigLines(bytes).lines) {
    if (line.key != kLoginAccountsKey) continue;
    auto skip = [&](const std::string& problem) {
      if (setting.problemLine != 0) return;
      setting.problemLine = line.number;
      setting.problem = problem;
    };
    // Only an accepted line sets setting.line. A good line after a bad one therefore still counts,
    // and anything after a good one is a repeat, whatever its value.
    if (setting.line != 0) {
      skip("repeats the key of line " + std::to_string(setting.line));
      continue;
    }
    AccountRange range;
    const std::string problem = valueProblem(line.value, range);
    if (!problem.empty()) {
      skip(problem);
      continue;
    }
    setting.range = range;
    setting.line = line.number;
  }
  return setting;
}

AccountRangeSetting readAccountRange(const std::filesystem::path& dir) {
  const SmallFile f = readSmallFile(dir / kGameConfigFile, kMostConfigBytes);
  if (f.error != 0) throw IoError(f.error, "open", (dir / kGameConfigFile).string());
  return parseAccountRange(f.bytes);
}

}  // namespace krm::login

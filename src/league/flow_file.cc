/*
 * Queues files for another board by appending their paths to that board's flow file, which binkd
 * reads. The address decides both where and what: the zone picks the directory, net and node give
 * the file's name. queueInFlowFile takes the busy flag first, reads the paths already named,
 * appends what is missing and then drops the flag, so the read and the append see the same file.
 */
#include "league/flow_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "base/atomic_file.h"
#include "base/file_owner.h"
#include "base/io_error.h"
#include "base/small_file.h"

namespace krm::league {

namespace {

constexpr mode_t kFlowFileMode = 0664;  // less the umask: binkd of the outbound's group rewrites it
constexpr size_t kFlowFileLimit = 4 * 1024 * 1024;
constexpr auto kBusyPoll = std::chrono::milliseconds(50);

std::string hexName(const FtnAddress& to, const char* suffix) {
  char name[32];
  // Net 1, node 100 with ".flo" gives "00010064.flo". The zone is not in the name, which is why
  // outboundFor has to separate zones by directory.
  std::snprintf(name, sizeof name, "%04x%04x%s", static_cast<unsigned>(to.net),
                static_cast<unsigned>(to.node), suffix);
  return name;
}

// The path that a flow file's line names: binkd's directives (^ # - ~ @) dropped.
std::string namedPath(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t start = 0;
  while (start < line.size() && std::string_view("^#-~@").find(line[start]) != std::string::npos) {
    ++start;
  }
  return line.substr(start);
}

}  // namespace

std::string flowFileName(const FtnAddress& to) {
  return hexName(to, ".flo");
}

std::string busyFlagName(const FtnAddress& to) {
  return hexName(to, ".bsy");
}

std::filesystem::path outboundFor(const std::filesystem::path& outbound, const FtnAddress& self,
                                  const FtnAddress& to) {
  if (to.zone == self.zone) return outbound;
  char suffix[16];
  // Zone 21 turns /var/out into /var/out.015: the suffix joins the directory's own name and is not
  // a level below it.
  std::snprintf(suffix, sizeof suffix, ".%03x", static_cast<unsigned>(to.zone));
  return outbound.string() + suffix;
}

std::string queueInFlowFile(const std::filesystem::path& outboundDir, const FtnAddress& to,
                            const std::vector<std::filesystem::path>& files, double waitSeconds) {
  if (files.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(outboundDir, ec);
  const std::filesystem::path busy = outboundDir / busyFlagName(to);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(waitSeconds));
  int flag = -1;
  for (;;) {
    // O_EXCL makes the test and the taking one step, so two writers cannot both get the flag.
    flag = ::open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFlowFileMode);
    if (flag >= 0) break;
    if (errno != EEXIST) return busy.string() + ": cannot be created: " + errorText(errno);
    // The deadline is looked at after a failed try, so a wait of 0 still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) {
      return busy.string() + " stays (binkd is working on that board); tried again next time";
    }
    std::this_thread::sleep_for(kBusyPoll);
  }
  writeAll(flag, std::to_string(::getpid()) + "\n");
  ::close(flag);
  // From here to the unlink there is no return; one added in between would leave the flag behind
  // and block this board's queue.
  std::string problem;
  const std::filesystem::path flow = outboundDir / flowFileName(to);
  const SmallFile old = readSmallFile(flow, kFlowFileLimit);
  if (old.present && old.error != 0) {
    problem = flow.string() + ": cannot be read: " + errorText(old.error);
  } else {
    std::set<std::string> named;
    for (size_t pos = 0; pos < old.bytes.size();) {
      size_t end = old.bytes.find('\n', pos);
      if (end == std::string::npos) end = old.bytes.size();
      named.insert(namedPath(old.bytes.substr(pos, end - pos)));
      pos = end + 1;
    }
    std::string lines;
    // A flow file that another program left without a last line end gets one first.
    if (!old.bytes.empty() && old.bytes.back() != '\n') lines += "\n";
    bool added = false;
    for (const std::filesystem::path& f : files) {
      // A failed insert means the path is in the flow file already or came twice in files.
      if (!named.insert(f.string()).second) continue;
      lines += "^" + f.string() + "\n";
      added = true;
    }
    // With nothing new the file is not opened, and a lone line end is not written either.
    if (added) {
      const int fd = openCreatingOwned(outboundDir, flowFileName(to),
                                       O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW, kFlowFileMode);
      // The lines go out and are synced while the flag is still held.
      if (fd < 0 || !writeAll(fd, lines) || ::fsync(fd) != 0) {
        problem = flow.string() + ": cannot be written: " + errorText(errno);
      }
      if (fd >= 0) ::close(fd);
    }
  }
  ::unlink(busy.c_str());
  return problem;
}

}  // namespace krm::league

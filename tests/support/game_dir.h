// A temporary game directory for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace krm::test {

class GameDir {
 public:
  GameDir();
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Copies a shipped default (data/NAME) into the directory.
  void copyDefault(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The shipped defaults directory of the source tree.
std::filesystem::path dataDir();

}  // namespace krm::test

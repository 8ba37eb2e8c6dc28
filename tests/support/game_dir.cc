/*
 * Gives a test its own directory under the system's temporary path, made in the constructor and
 * removed with its contents in the destructor. Files go in and out as raw bytes, so line ends stay
 * as written.
 */
#include "support/game_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace krm::test {

GameDir::GameDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "krm-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

GameDir::~GameDir() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void GameDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string GameDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool GameDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

void GameDir::copyDefault(const std::string& name) const {
  std::filesystem::copy_file(dataDir() / name, path_ / name,
                             std::filesystem::copy_options::overwrite_existing);
}

std::filesystem::path dataDir() {
  return std::filesystem::path(KRM_SOURCE_DIR) / "data";
}

}  // namespace krm::test

// Symbol lookup and cross-process reads for process_memory.
#include "process_memory.h"

#include "xharness.h"

#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

std::string real_path(const std::string &path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) throw std::runtime_error("no such file: " + path);
  return buf;
}

}  // namespace

process_memory::process_memory(pid_t pid, const std::string &executable)
    : pid_(pid), executable_(real_path(executable)) {
  // The lowest mapping of the executable is where its image was loaded.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  bool found = false;
  while (std::getline(maps, line)) {
    if (line.size() < executable_.size() ||
        line.compare(line.size() - executable_.size(), executable_.size(), executable_) != 0)
      continue;
    const unsigned long start = std::stoul(line.substr(0, line.find('-')), nullptr, 16);
    if (!found || start < load_base_) load_base_ = start;
    found = true;
  }
  if (!found)
    throw std::runtime_error(
        xharness::with_lost_processes("process " + std::to_string(pid) + " has no mapping of " + executable_));

  // A position-dependent executable's symbols are absolute addresses already.
  std::ifstream elf(executable_, std::ios::binary);
  char header[18] = {};
  elf.read(header, sizeof header);
  const int elf_type = (unsigned char)header[16] | (unsigned char)header[17] << 8;
  if (elf_type == 2) load_base_ = 0;
}

namespace {

// Every defined symbol of an executable, read with nm once per test program:
// tests start many viewers of the same build and read them often.
const std::map<std::string, unsigned long> &symbol_table(const std::string &executable) {
  static std::map<std::string, std::map<std::string, unsigned long>> tables;
  const auto known = tables.find(executable);
  if (known != tables.end()) return known->second;
  std::map<std::string, unsigned long> &table = tables[executable];
  const std::string command = "nm --defined-only '" + executable + "'";
  FILE *nm = popen(command.c_str(), "r");
  if (!nm) throw std::runtime_error("cannot run nm");
  char buf[512];
  while (fgets(buf, sizeof buf, nm)) {
    std::istringstream fields(buf);
    std::string address, type, name;
    if (fields >> address >> type >> name) table[name] = std::stoul(address, nullptr, 16);
  }
  pclose(nm);
  return table;
}

}  // namespace

unsigned long process_memory::address_of(const std::string &symbol) const {
  const auto &table = symbol_table(executable_);
  const auto found = table.find(symbol);
  if (found == table.end()) throw std::runtime_error("no symbol " + symbol + " in " + executable_);
  return found->second;
}

std::vector<float> process_memory::floats(const std::string &symbol, int count) const {
  const unsigned long address = load_base_ + address_of(symbol);
  auto read = [&] {
    std::vector<float> out(static_cast<size_t>(count));
    iovec local{out.data(), out.size() * sizeof(float)};
    iovec remote{reinterpret_cast<void *>(address), local.iov_len};
    if (process_vm_readv(pid_, &local, 1, &remote, 1, 0) != ssize_t(local.iov_len))
      throw std::runtime_error("cannot read " + symbol + " of process " + std::to_string(pid_));
    return out;
  };
  // The program may be writing the variable while it is read (a spinning
  // ball rewrites its matrix on every pass): take a value only once two
  // reads in a row agree.
  std::vector<float> last = read();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::vector<float> again = read();
    if (again == last) return again;
    last = std::move(again);
  }
  throw std::runtime_error(symbol + " of process " + std::to_string(pid_) + " never read the same twice");
}

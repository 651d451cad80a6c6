// Reads a running viewer's program-wide variables from outside, by symbol
// name, so end-to-end tests can check exact values (the ball's matrix, the
// zoom value, the aspect ratio) alongside the pixels. Linux only: the symbol's
// address comes from `nm` on the executable plus the process's load address,
// and the bytes from process_vm_readv.
#ifndef TESTS_VIEWER_SUPPORT_PROCESS_MEMORY_H
#define TESTS_VIEWER_SUPPORT_PROCESS_MEMORY_H

#include <sys/types.h>

#include <string>
#include <vector>

class process_memory {
 public:
  process_memory(pid_t pid, const std::string &executable);
  // `count` floats starting at the variable `symbol`; throws if unreadable.
  std::vector<float> floats(const std::string &symbol, int count) const;
  float value(const std::string &symbol) const { return floats(symbol, 1)[0]; }

 private:
  unsigned long address_of(const std::string &symbol) const;
  pid_t pid_;
  std::string executable_;
  unsigned long load_base_ = 0;
};

#endif

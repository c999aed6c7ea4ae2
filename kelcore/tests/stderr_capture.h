// Captures what the process writes to its standard error stream (the C
// runtime's, shared with kelcore.dll) for a scope.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "child_record.h"

namespace testsupport {

class StderrCapture {
 public:
  StderrCapture() : m_file(L"stderr") {
    std::fflush(stderr);
    m_saved = _dup(2);
    int fd = _wopen(m_file.Path().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(fd, 2);
    _close(fd);
  }
  ~StderrCapture() { Restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Ends the capture and answers what was written.
  std::string Text() {
    Restore();
    std::ifstream in(m_file.Path().c_str(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  void Restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    _dup2(m_saved, 2);
    _close(m_saved);
    m_saved = -1;
  }

  TempFile m_file;
  int m_saved = -1;
};

}  // namespace testsupport

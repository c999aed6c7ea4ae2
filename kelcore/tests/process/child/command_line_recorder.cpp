// A child program for the tests: writes what it was started with to the file
// named by KEL_RECORD_FILE and exits with the code in KEL_RECORD_EXIT.
//
// Record: the process id, then the raw command line and each argument the
// C runtime parsed (argv[1] on), one per line as "<length>:<bytes>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* file = std::getenv("KEL_RECORD_FILE");
  if (file && *file) {
    // Written under a temporary name and renamed, so a reader never sees half a record.
    char partial[MAX_PATH + 8];
    std::snprintf(partial, sizeof(partial), "%s.part", file);
    if (FILE* out = std::fopen(partial, "wb")) {
      const char* line = GetCommandLineA();
      std::fprintf(out, "%lu\n%u:", static_cast<unsigned long>(GetCurrentProcessId()),
                   static_cast<unsigned>(std::strlen(line)));
      std::fwrite(line, 1, std::strlen(line), out);
      std::fputc('\n', out);
      for (int i = 1; i < argc; ++i) {
        std::fprintf(out, "%u:", static_cast<unsigned>(std::strlen(argv[i])));
        std::fwrite(argv[i], 1, std::strlen(argv[i]), out);
        std::fputc('\n', out);
      }
      std::fclose(out);
      MoveFileExA(partial, file, MOVEFILE_REPLACE_EXISTING);
    }
  }
  const char* code = std::getenv("KEL_RECORD_EXIT");
  return code ? std::atoi(code) : 0;
}

// action_agent entry point on Linux.
#include <string>
#include <vector>

#include "command_line.h"
#include "utf8.h"

// Each UTF-8 argument, program name first, becomes UTF-16, so runAgent sees the same form as from
// wmain.
int main(int argc, char* argv[]) {
  std::vector<std::u16string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(fromUtf8(argv[i]));
  return runAgent(args);
}

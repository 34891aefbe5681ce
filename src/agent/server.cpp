#include "server.h"

// Placeholder until the drop-box server lands: serves nothing.
void runServer(const std::u16string&) {}

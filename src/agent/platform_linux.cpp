/*
 * Assembles the Linux calls into one record, built on first use and reused afterwards.
 */
#include "platform_linux.h"

const AgentPlatform& systemPlatform() {
  static const AgentPlatform platform{x11WindowOps(), linuxProcessOps(), linuxAutostartOps()};
  return platform;
}

/*
 * Gives each test its own fresh folder under /tmp, made by mkdtemp from a template, plus helpers
 * that write, read, test for and list files in it by bare name. The destructor removes each listed
 * file and then the folder, so tests should leave only plain files there.
 */
#pragma once
// A private folder on disk and the small file helpers the server tests use.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "utf8.h"

struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/agent-server-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempFolder() {
    // names() skips the dot entries, so only real entries are unlinked before rmdir.
    for (const std::string& name : names()) unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
  }
  std::u16string wide() const { return std::u16string(path.begin(), path.end()); }
  std::string at(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  bool has(const std::string& name) const { return access(at(name).c_str(), F_OK) == 0; }
  std::string read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (DIR* dir = opendir(path.c_str())) {
      while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") out.push_back(name);
      }
      closedir(dir);
    }
    return out;
  }
};

// The built addon file loaded as a plain DLL into a process that is not a
// Node host: its Node-API imports are delay-loaded, so loading binds none
// of them, and the version entry point answers without touching Node.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>

namespace {

struct LibraryDeleter {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

TEST(AddonModule, LoadsWithoutNodeAndDeclaresNodeApiVersion8) {
  Library addon(LoadLibraryA(VOLUME_BRIDGE_FILE));
  ASSERT_NE(addon, nullptr) << "LoadLibrary error " << GetLastError();

  using VersionFn = int32_t (*)();
  auto version = reinterpret_cast<VersionFn>(
      reinterpret_cast<void*>(GetProcAddress(addon.get(), "node_api_module_get_api_version_v1")));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 8);
  EXPECT_NE(GetProcAddress(addon.get(), "napi_register_module_v1"), nullptr);
  // No Node module came into the process with it.
  EXPECT_EQ(GetModuleHandleA("node.exe"), nullptr);
}

}  // namespace

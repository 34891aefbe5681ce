#pragma once
#include <node_api.h>

// The ProcessManager class with its fourteen instance methods; nullptr when
// Node-API could not make it. Each platform defines it
// (process_manager_win.cpp, process_manager_x11.cpp).
napi_value defineProcessManager(napi_env env);

// The platform's callbacks, one per method.
struct ProcessManagerMethods {
  napi_callback enumWindows;
  napi_callback showWindow;
  napi_callback isWindow;
  napi_callback isWindowVisible;
  napi_callback isHungAppWindow;
  napi_callback getWindowText;
  napi_callback getClassName;
  napi_callback getWindowThreadProcessId;
  napi_callback getExecutablePath;
  napi_callback getWindowLongPtr;
  napi_callback getWindow;
  napi_callback openProcess;
  napi_callback closeHandle;
  napi_callback queryFullProcessImageName;
};

// The class itself, the same on every platform: a constructor that keeps
// nothing, and the methods, in this order, on its prototype.
napi_value makeProcessManagerClass(napi_env env, const ProcessManagerMethods& methods);

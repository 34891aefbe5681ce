// initializeAudio and cleanupAudio: their trace, the state each failure
// leaves behind, what later calls do with it, and the balance of COM
// initialisations and references. COM itself is stood in for, except in
// the apartment test, which runs on a real thread with real COM.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "audio_state_win.h"
#include "fake_core_audio_win.h"
#include "session_walk_win.h"

namespace {

using Lines = std::vector<std::string>;

// The process id that owns the target session in the fakes.
constexpr DWORD kTarget = 77;
// kChangedMode is the CoInitializeEx result after which initializeAudio asks again with
// COINIT_APARTMENTTHREADED, as the cases below show; the other two are fed to
// GetDefaultAudioEndpoint and CoCreateInstance.
constexpr HRESULT kChangedMode = static_cast<HRESULT>(0x80010106);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

std::string line(const std::string& text) { return "[AUDIO-NATIVE] " + text; }

// COM as the fixture says it behaves, with the calls it received.
struct FakeCom {
  std::deque<HRESULT> initializeResults;  // one per CoInitializeEx, S_OK once used up
  HRESULT createResult = S_OK;
  FakeDeviceEnumerator* enumerator = nullptr;

  // Each model passed to CoInitializeEx, in order, so the fallback from multithreaded to
  // apartment-threaded can be checked.
  std::vector<DWORD> initializeModels;
  int createCalls = 0;
  int uninitializeCalls = 0;
  Lines trace;

  // The lambdas capture this, so the FakeCom must stay in place and outlive every ComOps taken
  // from it.
  ComOps ops() {
    return ComOps{
        [this](DWORD model) {
          initializeModels.push_back(model);
          if (initializeResults.empty()) return S_OK;
          HRESULT hr = initializeResults.front();
          initializeResults.pop_front();
          return hr;
        },
        [this](IMMDeviceEnumerator** out) {
          ++createCalls;
          *out = nullptr;
          // On failure the out pointer stays null and no reference is added; on success the caller
          // gets one AddRef'd reference, which unbalancedReferences counts. enumerator must be set
          // whenever createResult succeeds.
          if (FAILED(createResult)) return createResult;
          enumerator->AddRef();
          *out = enumerator;
          return createResult;
        },
        [this] { ++uninitializeCalls; },
        [this](const std::string& text) { trace.push_back(text); },
    };
  }
};

// A machine with one playback device on which the target owns a session.
struct AudioFixture : ::testing::Test {
  AudioFixture() {
    FakeDevice& speakers = audio.addDevice("speakers");
    audio.addSession(speakers, "speakers/target", kTarget);
    com.enumerator = &audio.enumerator;
  }
  // Declared in this order so that state, destroyed first, gives back its references before the
  // fakes it points into go away.
  FakeAudioSystem audio;
  FakeCom com;
  AudioState state;
};

// The full trace of a first successful call; every result is printed as 0x and eight hex digits.
const Lines kReadyTrace{
    line("initialize() called"),
    line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000000"),
    line("COM initialized successfully"),
    line("CoCreateInstance result: 0x00000000"),
    line("Device enumerator created successfully"),
    line("GetDefaultAudioEndpoint result: 0x00000000"),
    line("Default audio endpoint obtained"),
    line("Activate result: 0x00000000"),
    line("initialize() returning: true"),
};
// What initializeAudio writes when the state already has COM initialised, and nothing more.
const Lines kAlready{line("initialize() called"), line("COM already initialized")};

TEST_F(AudioFixture, ReadyHoldsEnumeratorAndManagerUntilCleanup) {
  const ComOps ops = com.ops();
  ASSERT_TRUE(initializeAudio(state, ops));
  EXPECT_EQ(com.trace, kReadyTrace);
  EXPECT_EQ(com.initializeModels, std::vector<DWORD>{COINIT_MULTITHREADED});
  // The default endpoint is asked for the render flow and multimedia role, and the session manager
  // is activated with CLSCTX_ALL and no activation parameters.
  EXPECT_EQ(audio.enumerator.defaultFlow, eRender);
  EXPECT_EQ(audio.enumerator.defaultRole, eMultimedia);
  EXPECT_EQ(audio.devices[0].activateContexts, std::vector<DWORD>{CLSCTX_ALL});
  EXPECT_FALSE(audio.devices[0].activationParamsPassed);
  EXPECT_TRUE(state.comInitialized);
  EXPECT_EQ(state.deviceEnumerator.Get(), &audio.enumerator);
  EXPECT_EQ(state.sessionManager.Get(), audio.devices[0].manager);
  // The state holds one reference each; the default device was given back.
  EXPECT_EQ(audio.unbalancedReferences(), (Lines{"enumerator: 2", "speakers manager: 2"}));

  // A second call only reports; nothing is made twice.
  com.trace.clear();
  // The second call adds only the kAlready lines: no further CoInitializeEx, CoCreateInstance or
  // default-endpoint query.
  EXPECT_TRUE(initializeAudio(state, ops));
  EXPECT_EQ(com.trace, kAlready);
  EXPECT_EQ(com.initializeModels.size(), 1u);
  EXPECT_EQ(com.createCalls, 1);
  EXPECT_EQ(audio.enumerator.defaultCalls, 1);

  // Muting through the held enumerator reaches the target's session.
  EXPECT_TRUE(muteProcessSessions(state.deviceEnumerator.Get(), kTarget, true));

  // Cleanup twice still undoes COM once, so a cleanup after cleanup does nothing.
  cleanupAudio(state, ops);
  cleanupAudio(state, ops);
  EXPECT_EQ(com.uninitializeCalls, 1);
  EXPECT_FALSE(state.comInitialized);
  EXPECT_EQ(state.deviceEnumerator.Get(), nullptr);
  EXPECT_EQ(state.sessionManager.Get(), nullptr);
  EXPECT_EQ(audio.unbalancedReferences(), Lines{});
  // The trace still holds only the kAlready lines from the second initialisation.
  EXPECT_TRUE(com.trace == kAlready) << "cleanup writes nothing";

  // After cleanup everything is tried again.
  com.trace.clear();
  // With comInitialized cleared, initialisation repeats in full and needs a second CoUninitialize.
  EXPECT_TRUE(initializeAudio(state, ops));
  EXPECT_EQ(com.trace, kReadyTrace);
  cleanupAudio(state, ops);
  EXPECT_EQ(com.uninitializeCalls, 2);
  EXPECT_EQ(audio.unbalancedReferences(), Lines{});
}

// One way initializeAudio can end short of Ready.
struct InitCase {
  const char* name;
  // initializeResults, createResult, defaultResult and activateResult set up the fakes; the
  // remaining fields are what initializeAudio must leave: its trace, the models tried, the state
  // flags and its return value.
  std::deque<HRESULT> initializeResults;
  HRESULT createResult;
  HRESULT defaultResult;
  HRESULT activateResult;
  Lines trace;
  std::vector<DWORD> models;
  bool comInitialized;
  bool enumeratorHeld;
  bool result;
};

const std::vector<InitCase>& initCases() {
  // S_FALSE counts as COM success whether it answers the first model or the fallback; a failed
  // Activate still returns false but leaves COM and the enumerator held, and its trace ends with
  // the returning false line rather than a failure message.
  static const std::vector<InitCase> cases{
      {"COM refuses the multithreaded apartment for another reason",
       {E_OUTOFMEMORY}, S_OK, S_OK, S_OK,
       {line("initialize() called"),
        line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x8007000E"),
        line("COM initialization failed with HRESULT: 0x8007000E")},
       {COINIT_MULTITHREADED}, false, false, false},
      {"COM refuses both apartment models",
       {kChangedMode, E_UNEXPECTED}, S_OK, S_OK, S_OK,
       {line("initialize() called"),
        line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x80010106"),
        line("CoInitializeEx(COINIT_APARTMENTTHREADED) result: 0x8000FFFF"),
        line("COM initialization failed with HRESULT: 0x8000FFFF")},
       {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED}, false, false, false},
      {"the thread already has a single-threaded apartment",
       {kChangedMode, S_FALSE}, S_OK, S_OK, S_OK,
       {line("initialize() called"),
        line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x80010106"),
        line("CoInitializeEx(COINIT_APARTMENTTHREADED) result: 0x00000001"),
        line("COM initialized successfully"), line("CoCreateInstance result: 0x00000000"),
        line("Device enumerator created successfully"),
        line("GetDefaultAudioEndpoint result: 0x00000000"),
        line("Default audio endpoint obtained"), line("Activate result: 0x00000000"),
        line("initialize() returning: true")},
       {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED}, true, true, true},
      {"COM was already up in the same model",
       {S_FALSE}, S_OK, S_OK, S_OK,
       {line("initialize() called"),
        line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000001"),
        line("COM initialized successfully"), line("CoCreateInstance result: 0x00000000"),
        line("Device enumerator created successfully"),
        line("GetDefaultAudioEndpoint result: 0x00000000"),
        line("Default audio endpoint obtained"), line("Activate result: 0x00000000"),
        line("initialize() returning: true")},
       {COINIT_MULTITHREADED}, true, true, true},
      {"the device enumerator is not created",
       {S_OK}, kClassNotRegistered, S_OK, S_OK,
       {line("initialize() called"),
        line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000000"),
        line("COM initialized successfully"), line("CoCreateInstance result: 0x80040154"),
        line("Failed to create device enumerator")},
       {COINIT_MULTITHREADED}, true, false, false},
      {"there is no default playback endpoint",
       {S_OK}, S_OK, kNotFound, S_OK,
       {line("initialize() called"),
        line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000000"),
        line("COM initialized successfully"), line("CoCreateInstance result: 0x00000000"),
        line("Device enumerator created successfully"),
        line("GetDefaultAudioEndpoint result: 0x80070490"),
        line("Failed to get default audio endpoint")},
       {COINIT_MULTITHREADED}, true, true, false},
      {"the session manager is not activated",
       {S_OK}, S_OK, S_OK, E_NOINTERFACE,
       {line("initialize() called"),
        line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000000"),
        line("COM initialized successfully"), line("CoCreateInstance result: 0x00000000"),
        line("Device enumerator created successfully"),
        line("GetDefaultAudioEndpoint result: 0x00000000"),
        line("Default audio endpoint obtained"), line("Activate result: 0x80004002"),
        line("initialize() returning: false")},
       {COINIT_MULTITHREADED}, true, true, false},
  };
  return cases;
}

TEST(InitializeAudio, EachFailureLeavesItsStateAndTrace) {
  for (const InitCase& c : initCases()) {
    SCOPED_TRACE(c.name);
    // The default device has no sessions; the target plays on the other one.
    FakeAudioSystem audio;
    audio.addDevice("speakers");
    // Because the default device has no sessions, processHasSession can find the target only if it
    // walks past the default device.
    audio.addSession(audio.addDevice("headset"), "headset/target", kTarget);
    // Failures for the default endpoint query and for activation on the default device.
    audio.enumerator.defaultResult = c.defaultResult;
    audio.devices[0].activateResult = c.activateResult;
    FakeCom com;
    com.enumerator = &audio.enumerator;
    com.initializeResults = c.initializeResults;
    com.createResult = c.createResult;
    const ComOps ops = com.ops();
    AudioState state;

    EXPECT_EQ(initializeAudio(state, ops), c.result);
    EXPECT_EQ(com.trace, c.trace);
    EXPECT_EQ(com.initializeModels, c.models);
    EXPECT_EQ(state.comInitialized, c.comInitialized);
    EXPECT_EQ(state.deviceEnumerator != nullptr, c.enumeratorHeld);
    // A session manager is held exactly when the call returned true.
    EXPECT_EQ(state.sessionManager != nullptr, c.result);
    // The default device is never kept.
    EXPECT_EQ(audio.devices[0].refs, 1u);

    // The walk needs only the enumerator.
    EXPECT_EQ(processHasSession(state.deviceEnumerator.Get(), kTarget), c.enumeratorHeld);

    // Whatever got past COM stays: a later call reports success without
    // trying again. Only a failed COM initialisation is retried.
    com.trace.clear();
    // Retry with the same state; the queued CoInitializeEx results are used up, so that call now
    // gets S_OK.
    const bool again = initializeAudio(state, ops);
    if (c.comInitialized) {
      EXPECT_TRUE(again);
      EXPECT_EQ(com.trace, kAlready);
      EXPECT_EQ(com.initializeModels, c.models);
    } else {
      // Worked case for COM refusing both models: its two queued results are spent, the retry's
      // first CoInitializeEx gets S_OK, and the models list grows from two to three.
      EXPECT_EQ(com.trace.at(1), line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x00000000"));
      EXPECT_GT(com.initializeModels.size(), c.models.size());
    }

    // By now COM is up in every case, counted once, and undone once.
    cleanupAudio(state, ops);
    // Even the cases that fell back after kChangedMode expect a single CoUninitialize: the refused
    // call is not undone.
    EXPECT_EQ(com.uninitializeCalls, 1);
    EXPECT_FALSE(state.comInitialized);
    EXPECT_EQ(audio.unbalancedReferences(), Lines{});
  }
}

// The thread's own STA makes the multithreaded request fail with kChangedMode, so initializeAudio
// joins with S_FALSE; afterwards the multithreaded request returns S_OK only if cleanupAudio undid
// that S_FALSE and the test's CoUninitialize undid its own.
TEST(InitializeAudio, JoinsAnExistingSingleThreadedApartmentAndBalancesIt) {
  // Real COM on a thread of its own that already has an STA.
  Lines trace;
  // Starts as a failure, so an early return from the thread, such as a failed ASSERT inside it,
  // fails the check at the end.
  HRESULT afterwards = E_FAIL;
  std::thread([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ComOps ops = systemComOps();
    // Real COM calls, with the trace collected here.
    ops.trace = [&](const std::string& text) { trace.push_back(text); };
    AudioState state;
    initializeAudio(state, ops);
    cleanupAudio(state, ops);
    CoUninitialize();
    // Both initialisations were undone: the thread is free to pick a model.
    afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Only a successful initialisation is undone, leaving the thread as it was.
    if (SUCCEEDED(afterwards)) CoUninitialize();
  }).join();

  // Only the first five lines are compared; what follows depends on the audio devices of the
  // machine running the test.
  ASSERT_GE(trace.size(), 5u);
  EXPECT_EQ(Lines(trace.begin(), trace.begin() + 5),
            (Lines{line("initialize() called"),
                   line("CoInitializeEx(COINIT_MULTITHREADED) result: 0x80010106"),
                   line("CoInitializeEx(COINIT_APARTMENTTHREADED) result: 0x00000001"),
                   line("COM initialized successfully"),
                   line("CoCreateInstance result: 0x00000000")}));
  EXPECT_EQ(afterwards, S_OK);
}

}  // namespace

// The session walk against test-made devices and sessions: which sessions
// it reaches, what a failure at each step skips, and that every reference
// it takes is given back exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_core_audio_win.h"
#include "session_walk_win.h"

namespace {

// The process id the walks look for. kTarget + 1 owns a neighbouring session, so a match on a near
// value would show.
constexpr DWORD kTarget = 4242;
constexpr HRESULT kFailure = E_FAIL;

using Names = std::vector<std::string>;

// Two active playback devices: the target owns two sessions on the first
// (one playing, one inactive) and one on the second; three other processes
// own the rest. "other muted" starts muted so that an unmute reaching it
// would show.
struct TwoDevices {
  // Sessions are added in a fixed order that sets both their GetSession indexes and the order
  // mutedSessions reports. Speakers lists target, other and target inactive at 0 to 2; headset
  // lists other muted, target and neighbour at 0 to 2.
  TwoDevices() {
    FakeDevice& speakers = audio.addDevice("speakers");
    audio.addSession(speakers, "speakers/target", kTarget);
    audio.addSession(speakers, "speakers/other", 100);
    audio.addSession(speakers, "speakers/target inactive", kTarget);
    FakeDevice& headset = audio.addDevice("headset");
    audio.addSession(headset, "headset/other muted", 200).muted = TRUE;
    audio.addSession(headset, "headset/target", kTarget);
    audio.addSession(headset, "headset/neighbour", kTarget + 1);
  }
  // devices[0] and devices[1] follow the order of the addDevice calls above.
  FakeDevice& speakers() { return audio.devices[0]; }
  FakeDevice& headset() { return audio.devices[1]; }
  FakeAudioSystem audio;
};

// Listed in the order the sessions were added, to match the order mutedSessions returns.
const Names kAllTargets{"speakers/target", "speakers/target inactive", "headset/target"};

TEST(SessionWalk, MutesEveryTargetSessionOnEveryDeviceAndNoOther) {
  TwoDevices world;
  FakeAudioSystem& audio = world.audio;

  EXPECT_TRUE(muteProcessSessions(&audio.enumerator, kTarget, true));
  // headset/other muted appears only because it started muted. The list follows addition order.
  EXPECT_EQ(audio.mutedSessions(),
            (Names{"speakers/target", "speakers/target inactive", "headset/other muted",
                   "headset/target"}));
  EXPECT_EQ(audio.unbalancedReferences(), Names{});

  EXPECT_TRUE(muteProcessSessions(&audio.enumerator, kTarget, false));
  // The unmute clears the three target sessions and leaves headset/other muted, whose owner is
  // 200.
  EXPECT_EQ(audio.mutedSessions(), Names{"headset/other muted"});
  EXPECT_EQ(audio.unbalancedReferences(), Names{});

  for (const FakeSession& s : audio.sessions) {
    // Each target session gets one SetMute from the mute and one from the unmute; every other
    // session gets none.
    EXPECT_EQ(s.setMuteCalls, s.processId == kTarget ? 2 : 0) << s.name;
    EXPECT_FALSE(s.eventContextPassed) << s.name;
  }
  // Active playback devices only, every session manager asked for in the
  // same way, and the listing made afresh by each call.
  EXPECT_EQ(audio.enumerator.enumCalls, 2);
  EXPECT_EQ(audio.enumerator.enumFlow, eRender);
  EXPECT_EQ(audio.enumerator.enumStateMask, static_cast<DWORD>(DEVICE_STATE_ACTIVE));
  for (const FakeDevice& d : audio.devices) {
    // Two entries per device: one Activate for each of the two walks.
    EXPECT_EQ(d.activateContexts, (std::vector<DWORD>{CLSCTX_ALL, CLSCTX_ALL})) << d.name;
    EXPECT_FALSE(d.activationParamsPassed) << d.name;
    EXPECT_FALSE(d.otherInterfaceAsked) << d.name;
  }
}

// After the trim, speakers lists other (100) and target inactive, and headset lists only other
// muted (200). The two target sessions that were not inactive and the neighbour go unlisted.
TEST(SessionWalk, FindsSessionsOfTheTargetWhateverTheirState) {
  TwoDevices world;
  FakeAudioSystem& audio = world.audio;
  // Only the inactive session of the target is left on its device.
  world.audio.sessionsOf(world.speakers()).sessions = {&audio.session("speakers/other"),
                                                      &audio.session("speakers/target inactive")};
  world.audio.sessionsOf(world.headset()).sessions = {&audio.session("headset/other muted")};

  EXPECT_TRUE(processHasSession(&audio.enumerator, kTarget));
  EXPECT_TRUE(processHasSession(&audio.enumerator, 200));
  // 4243 owns only headset/neighbour, which is no longer listed, so it must not be found. Id 0
  // owns nothing.
  EXPECT_FALSE(processHasSession(&audio.enumerator, 4243));
  EXPECT_FALSE(processHasSession(&audio.enumerator, 0));
  for (const FakeSession& s : audio.sessions) {
    // The fake's GetState sets stateAsked, so this shows the search finds a session without
    // reading its state.
    EXPECT_FALSE(s.stateAsked) << s.name;
    // Listed sessions are all visited on each of the four calls, even after a match.
    const bool listed = s.name == "speakers/other" || s.name == "speakers/target inactive" ||
                        s.name == "headset/other muted";
    // Unlisted sessions must never be reached, even through their own device.
    EXPECT_EQ(s.processIdCalls, listed ? 4 : 0) << s.name;
    EXPECT_EQ(s.setMuteCalls, 0) << s.name;
  }
  EXPECT_EQ(audio.unbalancedReferences(), Names{});
}

// A null enumerator must give false from both entry points, with no fake involved.
TEST(SessionWalk, WithoutEnumeratorAnswersFalse) {
  EXPECT_FALSE(muteProcessSessions(nullptr, kTarget, true));
  EXPECT_FALSE(processHasSession(nullptr, kTarget));
}

// Id 7 owns no session, so neither call may succeed, and only the preset muted session stays
// muted.
TEST(SessionWalk, ProcessWithNoSessionIsNotFoundAndMutesNothing) {
  TwoDevices world;
  EXPECT_FALSE(muteProcessSessions(&world.audio.enumerator, 7, true));
  EXPECT_FALSE(processHasSession(&world.audio.enumerator, 7));
  EXPECT_EQ(world.audio.mutedSessions(), Names{"headset/other muted"});
  EXPECT_EQ(world.audio.unbalancedReferences(), Names{});
}

// A failure injected at one step of the walk, and what it may skip.
struct FailureCase {
  const char* name;
  // Sets injected results or switches on a fresh TwoDevices before either walk runs.
  std::function<void(TwoDevices&)> inject;
  Names mutedTargets;  // target sessions that still end muted
  // What muteProcessSessions must return for kTarget after the injection.
  bool muteResult;
  bool found;          // what processHasSession answers in the same world
};

// Built once on first use. Example: with SetMute failing on speakers/target inactive, the other
// two targets end muted and the call still returns true. With it failing on all three, none is
// muted and the call returns false, yet found is still true.
const std::vector<FailureCase>& failureCases() {
  // A failure in one device's session count, session enumerator, Activate or Item loses every
  // target session on that device only; with speakers lost, just headset/target ends muted. A
  // failure in EnumAudioEndpoints or the device count, before any device is reached, leaves
  // nothing muted and nothing found.
  static const std::vector<FailureCase> cases{
      {"GetProcessId fails on one session",
       [](TwoDevices& w) { w.audio.session("speakers/target").processIdResult = kFailure; },
       {"speakers/target inactive", "headset/target"}, true, true},
      {"QueryInterface for the extended control fails",
       [](TwoDevices& w) { w.audio.session("speakers/target").hasControl2 = false; },
       {"speakers/target inactive", "headset/target"}, true, true},
      {"QueryInterface for the volume fails",
       [](TwoDevices& w) { w.audio.session("headset/target").hasVolume = false; },
       {"speakers/target", "speakers/target inactive"}, true, true},
      {"SetMute fails on one session",
       [](TwoDevices& w) { w.audio.session("speakers/target inactive").setMuteResult = kFailure; },
       {"speakers/target", "headset/target"}, true, true},
      {"SetMute fails on every target session",
       [](TwoDevices& w) {
         for (const std::string& name : kAllTargets) w.audio.session(name).setMuteResult = kFailure;
       },
       {}, false, true},
      {"GetSession fails at the first index",
       [](TwoDevices& w) { w.audio.sessionsOf(w.speakers()).sessionResults[0] = kFailure; },
       {"speakers/target inactive", "headset/target"}, true, true},
      {"GetSession yields nothing at the first index",
       [](TwoDevices& w) { w.audio.sessionsOf(w.speakers()).emptyAt[0] = true; },
       {"speakers/target inactive", "headset/target"}, true, true},
      {"session count fails on the first device",
       [](TwoDevices& w) { w.audio.sessionsOf(w.speakers()).countResult = kFailure; },
       {"headset/target"}, true, true},
      {"session count is negative on the first device",
       [](TwoDevices& w) { w.audio.sessionsOf(w.speakers()).countIsNegative = true; },
       {"headset/target"}, true, true},
      {"GetSessionEnumerator fails on the first device",
       [](TwoDevices& w) { w.speakers().manager->enumeratorResult = kFailure; },
       {"headset/target"}, true, true},
      {"Activate fails on the first device",
       [](TwoDevices& w) { w.speakers().activateResult = kFailure; },
       {"headset/target"}, true, true},
      {"Activate yields nothing on the first device",
       [](TwoDevices& w) { w.speakers().activateYieldsNothing = true; },
       {"headset/target"}, true, true},
      {"Activate fails on the second device",
       [](TwoDevices& w) { w.headset().activateResult = kFailure; },
       {"speakers/target", "speakers/target inactive"}, true, true},
      {"Item fails for the first device",
       [](TwoDevices& w) { w.audio.collection.itemResults[0] = kFailure; },
       {"headset/target"}, true, true},
      {"Item yields nothing for the first device",
       [](TwoDevices& w) { w.audio.collection.emptyAt[0] = true; },
       {"headset/target"}, true, true},
      {"device count fails",
       [](TwoDevices& w) { w.audio.collection.countResult = kFailure; }, {}, false, false},
      {"EnumAudioEndpoints fails",
       [](TwoDevices& w) { w.audio.enumerator.enumResult = kFailure; }, {}, false, false},
      {"EnumAudioEndpoints yields nothing",
       [](TwoDevices& w) { w.audio.enumerator.enumYieldsNothing = true; }, {}, false, false},
      {"only the target's sessions fail, everywhere",
       [](TwoDevices& w) {
         // Every target session fails GetProcessId, so no session reports the target id, and both
         // the mute result and found are false.
         for (const std::string& name : kAllTargets) w.audio.session(name).processIdResult = kFailure;
       },
       {}, false, false},
  };
  return cases;
}

// Each case gets a fresh world, so injected failures do not carry over between cases.
// processHasSession then runs in the same world after the mute, with the injection still in place.
TEST(SessionWalk, AFailedStepSkipsOnlyItsDeviceOrSession) {
  for (const FailureCase& c : failureCases()) {
    SCOPED_TRACE(c.name);
    TwoDevices world;
    c.inject(world);
    EXPECT_EQ(muteProcessSessions(&world.audio.enumerator, kTarget, true), c.muteResult);
    Names expected = c.mutedTargets;
    Names muted;
    // headset/other muted is dropped because it started muted, leaving only what the walk changed.
    // The remaining names keep addition order, matching mutedTargets.
    for (const std::string& name : world.audio.mutedSessions()) {
      if (name != "headset/other muted") muted.push_back(name);
    }
    EXPECT_EQ(muted, expected);
    // No failure may turn the walk onto another process's sessions, whether to mute or to unmute
    // them.
    EXPECT_TRUE(world.audio.session("headset/other muted").muted);
    EXPECT_EQ(world.audio.session("speakers/other").setMuteCalls, 0);
    // References must balance even on paths that a failure cut short.
    EXPECT_EQ(world.audio.unbalancedReferences(), Names{});

    EXPECT_EQ(processHasSession(&world.audio.enumerator, kTarget), c.found);
    // Checked again because the second walk takes its own references.
    EXPECT_EQ(world.audio.unbalancedReferences(), Names{});
  }
}

}  // namespace

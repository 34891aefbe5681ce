#include "stream_walk_linux.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <utility>
#include <vector>

#include "stream_owner.h"

namespace {

constexpr const char* kStampedPid = "pipewire.sec.pid";

bool connected(const AudioState& state) {
  return state.context && pa_context_get_state(state.context.get()) == PA_CONTEXT_READY;
}

OwnerIds idsOf(const pa_proplist* properties) {
  return {pa_proplist_gets(properties, kStampedPid),
          pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID)};
}

struct StreamList {
  uint32_t processId = 0;
  std::vector<uint32_t> owned;  // sink input indices of the process
  // Streams whose own properties name no process: (stream, client) indices.
  std::vector<std::pair<uint32_t, uint32_t>> unnamed;
  bool complete = false;  // the server sent the end of the list
};

struct ClientList {
  uint32_t processId = 0;
  std::vector<uint32_t> owned;  // client indices of the process
  bool complete = false;
};

// Runs a list query to its end; false when it did not arrive whole in time.
template <typename List>
bool finishList(AudioState& state, pa_operation* query, Deadline deadline, const List& list) {
  OperationHolder operation(query);
  return waitForOperation(state.mainloop.get(), operation.get(), deadline) && list.complete;
}

bool listStreams(AudioState& state, Deadline deadline, StreamList& list) {
  pa_operation* query = pa_context_get_sink_input_info_list(
      state.context.get(),
      [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
        auto* out = static_cast<StreamList*>(data);
        if (eol != 0) {
          out->complete = eol > 0;
          return;
        }
        const OwnerIds ids = idsOf(info->proplist);
        if (!carriesOwner(ids)) {
          if (info->client != PA_INVALID_INDEX) out->unnamed.emplace_back(info->index, info->client);
          return;
        }
        if (ownerOf(ids) == out->processId) out->owned.push_back(info->index);
      },
      &list);
  return finishList(state, query, deadline, list);
}

bool listClients(AudioState& state, Deadline deadline, ClientList& list) {
  pa_operation* query = pa_context_get_client_info_list(
      state.context.get(),
      [](pa_context*, const pa_client_info* info, int eol, void* data) {
        auto* out = static_cast<ClientList*>(data);
        if (eol != 0) {
          out->complete = eol > 0;
          return;
        }
        if (ownerOf(idsOf(info->proplist)) == out->processId) out->owned.push_back(info->index);
      },
      &list);
  return finishList(state, query, deadline, list);
}

// Sink input indices owned by processId, by the streams' own properties or,
// for streams that carry none, by their clients'. False when the server did
// not answer in full before the deadline.
bool ownedStreams(AudioState& state, uint32_t processId, Deadline deadline,
                  std::vector<uint32_t>& owned) {
  StreamList streams;
  streams.processId = processId;
  if (!listStreams(state, deadline, streams)) return false;
  owned = std::move(streams.owned);
  if (streams.unnamed.empty()) return true;

  ClientList clients;
  clients.processId = processId;
  if (!listClients(state, deadline, clients)) return false;
  for (const auto& [stream, client] : streams.unnamed) {
    for (uint32_t ownedClient : clients.owned) {
      if (client == ownedClient) owned.push_back(stream);
    }
  }
  return true;
}

}  // namespace

bool muteProcessStreams(AudioState& state, uint32_t processId, bool mute) {
  if (!connected(state)) return false;
  const Deadline deadline = deadlineFromNow();
  std::vector<uint32_t> owned;
  if (!ownedStreams(state, processId, deadline, owned)) return false;

  // Every change is sent at once, then the answers are awaited together.
  unsigned tookIt = 0;
  std::vector<OperationHolder> changes;
  changes.reserve(owned.size());
  for (uint32_t index : owned) {
    pa_operation* operation = pa_context_set_sink_input_mute(
        state.context.get(), index, mute ? 1 : 0,
        [](pa_context*, int success, void* data) {
          if (success) ++*static_cast<unsigned*>(data);
        },
        &tookIt);
    if (operation != nullptr) changes.emplace_back(operation);
  }
  runLoopUntil(state.mainloop.get(), deadline, [&changes] {
    for (const OperationHolder& change : changes) {
      if (pa_operation_get_state(change.get()) == PA_OPERATION_RUNNING) return false;
    }
    return true;
  });
  return tookIt > 0;
}

bool processHasStream(AudioState& state, uint32_t processId) {
  if (!connected(state)) return false;
  std::vector<uint32_t> owned;
  return ownedStreams(state, processId, deadlineFromNow(), owned) && !owned.empty();
}

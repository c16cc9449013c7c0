#include "capture/pipewire/PipeWireNodeName.hpp"

#include <pipewire/pipewire.h>
#include <unistd.h>

#include <cstring>

namespace vorna::pipewire {

namespace {

// One query on a loop of its own: the registry lists every node the remote may see, up to the
// core sync that follows the listing.
struct NodeQuery {
  std::uint32_t nodeId = 0;
  int sync = 0;
  bool done = false;
  std::optional<std::string> name;
};

void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props) {
  auto& query = *static_cast<NodeQuery*>(data);
  if (id != query.nodeId || props == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
  const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
  if (description != nullptr && *description != '\0') query.name = description;
}

void onDone(void* data, std::uint32_t id, int seq) {
  auto& query = *static_cast<NodeQuery*>(data);
  if (id == PW_ID_CORE && seq == query.sync) query.done = true;
}

void onError(void* data, std::uint32_t id, int, int, const char*) {
  if (id == PW_ID_CORE) static_cast<NodeQuery*>(data)->done = true;
}

}  // namespace

std::optional<std::string> readPipeWireNodeName(int fd, std::uint32_t nodeId, std::chrono::milliseconds timeout) {
  pw_init(nullptr, nullptr);
  pw_loop* loop = pw_loop_new(nullptr);
  pw_context* context = loop != nullptr ? pw_context_new(loop, nullptr, 0) : nullptr;
  if (context == nullptr) {
    ::close(fd);
    if (loop != nullptr) pw_loop_destroy(loop);
    return std::nullopt;
  }
  NodeQuery query;
  query.nodeId = nodeId;
  // The context owns the descriptor from here on, even when the connection fails.
  if (pw_core* core = pw_context_connect_fd(context, fd, nullptr, 0)) {
    static const pw_core_events coreEvents = [] {
      pw_core_events events{};
      events.version = PW_VERSION_CORE_EVENTS;
      events.done = &onDone;
      events.error = &onError;
      return events;
    }();
    static const pw_registry_events registryEvents = [] {
      pw_registry_events events{};
      events.version = PW_VERSION_REGISTRY_EVENTS;
      events.global = &onGlobal;
      return events;
    }();
    spa_hook coreListener{};
    spa_hook registryListener{};
    pw_core_add_listener(core, &coreListener, &coreEvents, &query);
    pw_registry* registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(registry, &registryListener, &registryEvents, &query);
    query.sync = pw_core_sync(core, PW_ID_CORE, 0);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pw_loop_enter(loop);
    while (!query.done) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pw_loop_iterate(loop, static_cast<int>(left));
    }
    pw_loop_leave(loop);

    spa_hook_remove(&registryListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    spa_hook_remove(&coreListener);
    pw_core_disconnect(core);
  }
  pw_context_destroy(context);
  pw_loop_destroy(loop);
  return query.name;
}

}  // namespace vorna::pipewire

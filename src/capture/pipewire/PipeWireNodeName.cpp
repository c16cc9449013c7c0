#include "capture/pipewire/PipeWireNodeName.hpp"

#include <pipewire/pipewire.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace vorna::pipewire {

namespace {

// One query on a loop of its own: the registry lists every node the remote may see, up to the
// core sync that follows the listing. The node's global properties hold its description but
// not its `media.name`: the node is bound, and its own properties are read from its info, up
// to a second sync after the binding.
struct NodeQuery {
  std::uint32_t nodeId = 0;
  pw_core* core = nullptr;
  pw_registry* registry = nullptr;
  pw_proxy* node = nullptr;  // bound once listed
  spa_hook nodeListener{};
  int sync = 0;
  bool done = false;
  PipeWireNodeNames names;
};

constexpr std::string_view kKWinStreamPrefix = "kwin-screencast-";

// `text` without white space at either end; nothing when that leaves nothing.
std::optional<std::string> unlessBlank(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

void onNodeInfo(void* data, const pw_node_info* info) {
  auto& query = *static_cast<NodeQuery*>(data);
  if (info == nullptr || info->props == nullptr) return;
  query.names = pipeWireNodeNames(spa_dict_lookup(info->props, PW_KEY_MEDIA_NAME),
                                  spa_dict_lookup(info->props, PW_KEY_NODE_DESCRIPTION));
}

void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props) {
  auto& query = *static_cast<NodeQuery*>(data);
  if (id != query.nodeId || query.node != nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
  if (props != nullptr) query.names = pipeWireNodeNames(nullptr, spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION));
  static const pw_node_events nodeEvents = [] {
    pw_node_events events{};
    events.version = PW_VERSION_NODE_EVENTS;
    events.info = &onNodeInfo;
    return events;
  }();
  query.node = static_cast<pw_proxy*>(pw_registry_bind(query.registry, id, type, PW_VERSION_NODE, 0));
  if (query.node == nullptr) return;
  pw_proxy_add_object_listener(query.node, &query.nodeListener, &nodeEvents, &query);
  // The node's info comes before the answer to this.
  query.sync = pw_core_sync(query.core, PW_ID_CORE, query.sync);
}

void onDone(void* data, std::uint32_t id, int seq) {
  auto& query = *static_cast<NodeQuery*>(data);
  if (id == PW_ID_CORE && seq == query.sync) query.done = true;
}

void onError(void* data, std::uint32_t id, int, int, const char*) {
  if (id == PW_ID_CORE) static_cast<NodeQuery*>(data)->done = true;
}

}  // namespace

PipeWireNodeNames pipeWireNodeNames(const char* mediaName, const char* description) {
  PipeWireNodeNames names;
  if (description != nullptr) names.description = unlessBlank(description);
  const std::string_view media = mediaName != nullptr ? std::string_view(mediaName) : std::string_view();
  if (media.starts_with(kKWinStreamPrefix)) names.castSubject = unlessBlank(media.substr(kKWinStreamPrefix.size()));
  return names;
}

PipeWireNodeNames readPipeWireNodeNames(int fd, std::uint32_t nodeId, std::chrono::milliseconds timeout) {
  pw_init(nullptr, nullptr);
  pw_loop* loop = pw_loop_new(nullptr);
  pw_context* context = loop != nullptr ? pw_context_new(loop, nullptr, 0) : nullptr;
  if (context == nullptr) {
    ::close(fd);
    if (loop != nullptr) pw_loop_destroy(loop);
    return {};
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
    query.core = core;
    query.registry = registry;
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

    if (query.node != nullptr) {
      spa_hook_remove(&query.nodeListener);
      pw_proxy_destroy(query.node);
    }
    spa_hook_remove(&registryListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    spa_hook_remove(&coreListener);
    pw_core_disconnect(core);
  }
  pw_context_destroy(context);
  pw_loop_destroy(loop);
  return query.names;
}

}  // namespace vorna::pipewire

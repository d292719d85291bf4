// Anchor of the platform adapter library; adapters add their own files beside it.
namespace tarvolin {
const char* platformLayerName() { return "linux"; }
}  // namespace tarvolin

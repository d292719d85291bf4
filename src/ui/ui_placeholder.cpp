// Anchor of the window library; the windows add their own files beside it.
namespace tarvolin {
const char* windowLayerName() { return "qt6-widgets"; }
}  // namespace tarvolin

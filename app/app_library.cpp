// The App shared library is assembled from the layer libraries; this unit only anchors it.
namespace mirt {
const char* appLibraryVersion()
{
    return MIRT_VERSION;
}
} // namespace mirt

// GetPluginInfo: what Tobek tells a host about itself. The other exports live beside it, one file
// per family: listing, detection, extraction.
#include "tobek_exports.h"

#include "plugin_info.h"

namespace {

const PluginInfoTable kTobekInfo = {
    {"00AM", "Tobek - KVR extract library ver0.02", "*.KVR", "KVR pack"}};

}  // namespace

extern "C" int32_t PLUGIN_CALL GetPluginInfo(int32_t index, char* text, int32_t textSize) {
  return CopyPluginInfo(kTobekInfo, index, text, textSize);
}

extern "C" int32_t PLUGIN_CALL GetPluginInfoW(int32_t index, WideChar* text, int32_t textSize) {
  return CopyPluginInfo(kTobekInfo, index, text, textSize);
}

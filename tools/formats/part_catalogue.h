// The sample robot-part catalogue (tessel.ini): every head and every legs kind, head N named by text
// 100 + N and legs N by text 200 + N, classes in the factories' order.
#pragma once
#include <string>

namespace kv_formats {
std::string sampleTesselIni();
}

// The sample robot-part catalogue (tessel.ini): every head and every legs kind, head N named by text
// 100 + N and legs N by text 200 + N, classes in the factories' order.
#pragma once
#include <string>
#include <vector>

namespace kv_formats {
std::string sampleTesselIni();
// The [HeadsLegs] section of the sample level1.ini: what each side's shop offers.
std::string sampleHeadsLegsSection();
// The base names of the catalogue's part files ("h_chain" ...), heads then legs; models are
// "robots\\NAME.msh" with their ".txt" material list and ".vue" animation.
std::vector<std::string> sampleHeadFiles();
std::vector<std::string> sampleLegsFiles();
}

// A stand-in for a sibling module of the series, for the end-to-end tests: it
// records the command line it was given in SIBLING.ARGS beside itself, then
// changes the caller's record the way the environment variable FAKE_SIBLING asks
// ("gold": 1000 more gold on hand; "dead": the caller dies inside the module;
// "fairy": INFO line 4 becomes FAIRY YES), and returns.
//   <door>/THESSA.EXE <node> KELVORA.EXE <minutes> <lord-dir>/ [MBBS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/warrior.h"

using namespace kelvora;

namespace {

std::string directory_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? std::string() : std::string(path, slash + 1);
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    const std::string here = directory_of(argv[0]);
    {
        std::ofstream args(here + "SIBLING.ARGS");
        for (int i = 0; i < argc; ++i) {
            args << (i ? " " : "") << argv[i];
        }
        args << "\n";
    }
    if (argc < 5) {
        return 2;
    }
    const std::string host = argv[4];
    const std::string info_path = host + "INFO." + argv[1];
    std::vector<std::string> info = read_lines(info_path);
    if (info.size() < 14) {
        return 3;
    }
    std::snprintf(doorpath, sizeof doorpath, "%s", here.c_str());
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", host.c_str());

    const char* mode = std::getenv("FAKE_SIBLING");
    const std::string what = mode == nullptr ? "" : mode;
    const int account = std::atoi(info[0].c_str());
    PlayerRecord record = {};
    if (GetPlayerInfo(&record, account, kSourceCallers) != 0) {
        return 4;
    }
    if (what == "gold") {
        record.gold += 1000;
    } else if (what == "dead") {
        record.dead = 5;
        record.hit_points = 0;
    } else if (what == "fairy") {
        info[3] = "FAIRY YES";
        std::ofstream out(info_path);
        for (const std::string& line : info) {
            out << line << "\n";
        }
    }
    WritePlayerInfo(&record, account, kSourceCallers);
    std::printf("The stand-in module ran.\r\n");
    return 0;
}

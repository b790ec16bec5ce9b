// The door directory: symbolic links to the built program and the data files
// beside it (the program takes its directory from the path it was started by,
// so its own files are found through the links), and the configuration file.
#include "door_dir.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "args.h"
#include "commands.h"
#include "host_files.h"

namespace kelvora::lordhost {

namespace {

struct BuiltFile {
    const char* name;
    bool required; // no door without it
    bool expected; // a missing one is worth a warning
};

const BuiltFile kBuiltFiles[] = {
    {"kelvora", true, true},      {"KELVANS.ART", false, true},   {"KELVASC.ART", false, true},
    {"KELVRIP.ART", false, true}, {"TREASURE.DAT", false, false}, {"SPECIAL.DAT", false, false},
    {"kelvdoor", false, false},
};

bool link_file(const std::string& target, const std::string& link) {
    std::error_code failed;
    std::filesystem::remove(link, failed);
    if (symlink(target.c_str(), link.c_str()) != 0) {
        std::perror(link.c_str());
        return false;
    }
    return true;
}

// The lines the configuration editor writes, in its order.
std::string config_text(const DoorSettings& settings) {
    std::string text;
    text += "SysopName The Sysop\n";
    text += "SystemName Kelvora Test Board\n";
    text += "BBSDir " + settings.lord_dir + "\n";
    text += "Nodes " + std::to_string(settings.nodes) + "\n";
    text += "Total_NPCs " + std::to_string(settings.npcs) + "\n";
    text += ";DisableLogging\n";
    text += ";FALSE\n";
    text += "ShowUninstalled TRUE\n";
    text += "MBBS FALSE\n";
    text += "PollTime 50\n";
    text += "Multitasker NONE\n";
    if (settings.utf8) {
        text += "CharSet UTF8\n";
    }
    return text;
}

} // namespace

bool make_door_dir(const DoorSettings& settings) {
    std::error_code failed;
    std::filesystem::create_directories(settings.door_dir, failed);
    if (failed) {
        std::fprintf(stderr, "lordhost: cannot make %s: %s\n", settings.door_dir.c_str(),
                     failed.message().c_str());
        return false;
    }
    // The build directory is a door directory already; linking it into itself
    // would replace the program with a link to itself.
    const bool same_dir =
        std::filesystem::equivalent(settings.door_dir, settings.build_dir, failed);
    for (const BuiltFile& file : kBuiltFiles) {
        const std::string target = settings.build_dir + file.name;
        if (access(target.c_str(), F_OK) != 0) {
            if (file.required) {
                std::fprintf(stderr, "lordhost: %s is missing; build the program first\n",
                             target.c_str());
                return false;
            }
            if (file.expected) {
                std::fprintf(stderr, "lordhost: warning: %s is missing\n", target.c_str());
            }
            continue;
        }
        if (!same_dir && !link_file(target, settings.door_dir + file.name)) {
            return false;
        }
    }
    const std::string config = settings.door_dir + "KELVORA.CFG";
    if (settings.keep_config && access(config.c_str(), F_OK) == 0) {
        return true;
    }
    if (!write_file(config, config_text(settings))) {
        std::fprintf(stderr, "lordhost: cannot write %s\n", config.c_str());
        return false;
    }
    std::printf("door directory %s: program from %s, LORD directory %s\n",
                settings.door_dir.c_str(), settings.build_dir.c_str(), settings.lord_dir.c_str());
    return true;
}

int command_door(const std::vector<std::string>& words) {
    Args args;
    std::string error;
    DoorSettings settings;
    if (!parse_args(words, {"--nodes", "--npcs", "--lord"}, {"--utf8"}, args, error) ||
        !option_number(args, "--nodes", 1, 1, 9999, settings.nodes, error) ||
        !option_number(args, "--npcs", 10, 0, 127, settings.npcs, error) ||
        args.positional.size() != 2) {
        std::fprintf(stderr,
                     "%s%susage: lordhost door <door-dir> <build-dir> [--nodes N] [--npcs N] "
                     "[--utf8] [--lord <lord-dir>]\n",
                     error.c_str(), error.empty() ? "" : "\n");
        return 2;
    }
    settings.door_dir = absolute_dir(args.positional[0]);
    settings.build_dir = absolute_dir(args.positional[1]);
    // Without --lord the LORD directory is the door directory's sibling "lord".
    const auto lord = args.values.find("--lord");
    settings.lord_dir =
        absolute_dir(lord != args.values.end() ? lord->second : settings.door_dir + "../lord");
    settings.utf8 = args.switches.count("--utf8") != 0;
    return make_door_dir(settings) ? 0 : 1;
}

} // namespace kelvora::lordhost

// Art for the caller's terminal: a loose file in doorpath first, then the topic in
// the mode's enciphered archive, falling back from RIP to ANSI to plain text; and
// the clear screen every screen starts with.
#include "igm_sdk/screen/art.h"

#include <cstdio>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/art_archive.h"
#include "igm_sdk/screen/timing.h"
#include "igm_sdk/store/shared_file.h"
#include "platform/paths.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

// The terminal modes: the extension of the loose files and the name of the
// archive ("KELV" + extension + ".ART").
struct ArtMode {
    int kind;
    const char* extension;
};

constexpr ArtMode kArtModes[] = {
    {kArchiveRip, "RIP"},
    {kArchiveAnsi, "ANS"},
    {kArchiveAscii, "ASC"},
};

const ArtMode* mode_of(int kind) {
    for (const ArtMode& mode : kArtModes) {
        if (mode.kind == kind) {
            return &mode;
        }
    }
    return nullptr;
}

// The loose file of a topic in a mode. Topics match without regard to case, and
// sysops copy art from DOS boards in whatever case their tools wrote it.
std::string loose_art_path(const char* topic, const ArtMode& mode) {
    return find_host_file(doorpath, std::string(topic) + "." + mode.extension);
}

// The loose file of the mode, then its archive.
int send_in_mode(const char* topic, int kind) {
    if (od_send_file(loose_art_path(topic, *mode_of(kind)).c_str())) {
        return 1;
    }
    return SendArchive(topic, kind);
}

} // namespace

int g_send_file(const char* topic) {
    int shown = 0;
    if (od_control.user_rip) {
        shown = send_in_mode(topic, kArchiveRip);
    }
    if (shown == 0 && od_control.user_ansi) {
        shown = send_in_mode(topic, kArchiveAnsi);
    }
    if (shown == 0) {
        shown = send_in_mode(topic, kArchiveAscii);
    }
    // A terminal that answers on its own would leave its answers for the next
    // prompt; they are let in and thrown away here.
    if (answered == 1) {
        mswait(500);
        while (od_get_key(false) != 0) {
        }
    }
    return shown;
}

int SendArchive(const char* topic, int kind) {
    const ArtMode* art_mode = mode_of(kind);
    if (art_mode == nullptr) {
        return 0;
    }
    const std::string path =
        std::string(doorpath) + std::string(executable).substr(0, 4) + art_mode->extension + ".ART";
    if (!file_exists(path.c_str())) {
        return 0;
    }
    char mode[] = "rt";
    // Shipped files: an installation may link them from elsewhere, as the
    // sysop's or root's.
    FILE* archive = myopen(path.c_str(), mode, ShareMode::deny_write, Links::owned_by_user_or_root);
    if (archive == nullptr) {
        return 0;
    }
    if (!find_art_topic(archive, topic)) {
        std::fclose(archive);
        return 0;
    }
    ArtLine line;
    while (read_art_line(archive, line) && !is_art_key_line(line)) {
        HelpDecrypt(line);
        od_disp_emu(line, true);
        if (kind == kArchiveAscii) {
            od_disp_emu("\r\n", true);
        }
        // A key stops a long topic; it was meant to skip the art, not to answer
        // the prompt that follows.
        if (od_get_key(false) != 0) {
            break;
        }
    }
    std::fclose(archive);
    return 1;
}

void g_clr_scr() {
    od_clr_scr();
    if (od_control.user_rip) {
        g_send_file("ZUL_KEYS");
        od_printf("``\n\r\n\r");
    }
}

} // namespace kelvora

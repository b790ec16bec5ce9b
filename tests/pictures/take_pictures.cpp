// kelvora_pictures: plays the scenes the README shows (the realm menu, the pack,
// the couriers, two callers in the arena, a death with Minerva's offer) in real
// visits under pseudo-terminals, and writes each caller's screen, as libvterm
// holds it, into an 80 x 25 CP437 .ans file for ansilove. It stops at the first
// scene that does not come, naming it and showing the screen it had.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "door/charset.h"
#include "e2e/menu_keys.h"
#include "e2e/pty_session.h"
#include "e2e/realm_fixture.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/warrior.h"

using namespace kelvora;
using namespace kelvora::e2e;

namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "< Press any key to continue >";
constexpr auto kWait = 20s;

// A step that did not come: the scene's name, what was awaited, the screen.
struct Missed {
    std::string what;
    std::string screen;
};

void expect(PtySession& visit, const std::string& text, std::chrono::milliseconds wait = kWait) {
    if (!visit.wait_for(text, wait)) {
        throw Missed{"\"" + text + "\"", visit.screen_text()};
    }
}

void expect_gone(PtySession& visit, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (visit.screen_text().find(text) != std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) {
            throw Missed{"\"" + text + "\" to go", visit.screen_text()};
        }
        visit.pump(50ms);
    }
}

void type_until(PtySession& visit, const char* key, const char* expected) {
    if (!press_slow(visit, key, expected)) {
        throw Missed{std::string("\"") + expected + "\" after " + key, visit.screen_text()};
    }
}

// Waits until the program has written nothing for a while: art and windows are
// drawn in several writes.
void settle(PtySession& visit) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    size_t seen = visit.output().size();
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
        visit.pump(50ms);
        if (visit.output().size() != seen) {
            seen = visit.output().size();
            quiet_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quiet_since >= 800ms) {
            return;
        }
    }
}

// The CP437 byte for a cell. The few glyphs ansilove would take for controls
// (tab, line feed, carriage return, end of file, escape) become look-alikes.
unsigned char cp437_of(const std::string& text) {
    char32_t code_point = ' ';
    if (utf8_decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    &code_point) <= 0) {
        return '?';
    }
    const int byte = unicode_to_cp437(code_point);
    if (byte < 0) {
        return '?';
    }
    switch (byte) {
    case 0x00:
        return ' ';
    case 0x09:
        return 'o';
    case 0x0A:
        return 0x08;
    case 0x0D:
        return 0x0E;
    case 0x1A:
        return 0x10;
    case 0x1B:
        return 0x11;
    default:
        return static_cast<unsigned char>(byte);
    }
}

// The SGR that sets a PC attribute byte from scratch.
std::string attribute_sgr(int attribute) {
    static const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // PC order to ANSI order
    std::string sgr = "\x1b[0";
    if (attribute & 0x08) {
        sgr += ";1";
    }
    if (attribute & 0x80) {
        sgr += ";5";
    }
    sgr += ";3" + std::to_string(kAnsiColour[attribute & 7]);
    sgr += ";4" + std::to_string(kAnsiColour[(attribute >> 4) & 7]) + "m";
    return sgr;
}

// The whole screen, each row placed by cursor position so that a full row never
// depends on how the renderer wraps at column 80.
std::string screen_as_ans(PtySession& visit) {
    std::string ans;
    int current = -1;
    for (int row = 0; row < 25; ++row) {
        ans += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int col = 0; col < 80; ++col) {
            const ScreenCell cell = visit.cell(row, col);
            if (cell.attribute != current) {
                current = cell.attribute;
                ans += attribute_sgr(current);
            }
            ans += static_cast<char>(cp437_of(cell.text));
        }
    }
    return ans + "\x1b[0m";
}

// The sample realm's first caller as a level 7 warrior with the demo's pack.
void fill_pack(RealmFixture& realm) {
    std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    if (!warrior) {
        throw Missed{"Sir Galahad's record", ""};
    }
    PlayerRecord& rec = warrior->rec;
    reset_inventory(rec, "A lonely warrior.");
    const int16_t pack[][2] = {{-6, 2}, {1, 2}, {-21, 2}, {-20, 2}, {-25, 2}, {-19, 1}, {-18, 2}};
    for (size_t slot = 0; slot < std::size(pack); ++slot) {
        rec.items[slot] = pack[slot][0];
        rec.item_counts[slot] = pack[slot][1];
    }
    uint8_t bytes[kInventoryRecordSize];
    encode_inventory_record(rec, bytes);
    std::ofstream(realm.door_file("PLAYERS.INV"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::unique_ptr<PtySession> arrive(RealmFixture& realm, int node) {
    std::unique_ptr<PtySession> visit = realm.start_visit(node);
    expect(*visit, kMenuLastLine);
    return visit;
}

void dismiss(PtySession& visit, const std::string& notice) {
    expect(visit, notice);
    visit.send(" ");
    expect_gone(visit, notice);
}

void enter_arena(PtySession& visit, const std::string& warrior) {
    type_until(visit, "H", kPause);
    visit.send(" ");
    expect(visit, "Enter the handle you want to use in the arena");
    visit.send("\r");
    expect(visit, "(In the Arena as " + warrior + ")");
    expect(visit, kPause);
    visit.send(" ");
    expect(visit, "Use /? for a menu of commands.");
}

// Each scene leaves the screen to take on the session it returns.
using Scene = std::function<std::unique_ptr<PtySession>(
    RealmFixture& realm, std::vector<std::unique_ptr<PtySession>>& others)>;

std::unique_ptr<PtySession> realm_menu(RealmFixture& realm,
                                       std::vector<std::unique_ptr<PtySession>>&) {
    return arrive(realm, 1);
}

std::unique_ptr<PtySession> pack(RealmFixture& realm, std::vector<std::unique_ptr<PtySession>>&) {
    fill_pack(realm);
    std::unique_ptr<PtySession> visit = arrive(realm, 1);
    type_until(*visit, "C", "Press <Enter> to Return");
    return visit;
}

std::unique_ptr<PtySession> couriers(RealmFixture& realm,
                                     std::vector<std::unique_ptr<PtySession>>&) {
    std::unique_ptr<PtySession> visit = arrive(realm, 1);
    type_until(*visit, "S", "R)eturn");
    return visit;
}

std::unique_ptr<PtySession> arena(RealmFixture& realm,
                                  std::vector<std::unique_ptr<PtySession>>& others) {
    std::unique_ptr<PtySession> first = arrive(realm, 1);
    others.push_back(arrive(realm, 2));
    PtySession& second = *others.back();
    dismiss(*first, "Lady Rowena has arrived at");
    enter_arena(*first, "Sir Galahad");
    dismiss(second, "Sir Galahad has entered the Arena of Warriors!");
    enter_arena(second, "Lady Rowena");
    expect(*first, "Lady Rowena has entered the Arena of Warriors!");
    second.send("Well met, Sir Galahad! Care for a friendly bout?\r");
    expect(*first, "Lady Rowena : Well met, Sir Galahad!");
    first->send("Gladly, my lady. Have at thee!\r");
    expect(second, "Sir Galahad : Gladly, my lady.");
    first->send("/A");
    expect(*first, "Attack who?");
    first->send("2\r");
    expect(*first, "You hit Lady Rowena for ");
    second.send("Ouch! You will pay for that.\r");
    expect(*first, "Lady Rowena : Ouch!");
    return first;
}

std::unique_ptr<PtySession> death(RealmFixture& realm, std::vector<std::unique_ptr<PtySession>>&) {
    std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    if (!warrior) {
        throw Missed{"Sir Galahad's record", ""};
    }
    // Low on hit points, with gold enough in the bank for Minerva's price.
    warrior->rec.hit_points = 5;
    uint8_t bytes[kHostRecordSize];
    encode_host_record(warrior->rec, bytes);
    const int fd = open(realm.lord_file("PLAYER.DAT").c_str(), O_WRONLY);
    const bool stored =
        fd >= 0 && pwrite(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
    if (fd >= 0) {
        close(fd);
    }
    if (!stored) {
        throw Missed{"Sir Galahad's record written", ""};
    }
    std::unique_ptr<PtySession> visit = arrive(realm, 1);
    const ProcessResult sent = run_process(
        {std::string(KELVORA_BUILD_DIR) + "/tests/send_action", realm.door_dir(), "2", "1",
         "`Bright red`Kord Ironfist `red`has attacked you for `Bright green`50 `red`damage! "
         "\\n\\r",
         "--hit-points", "-50", "--from", "2"},
        realm.root());
    if (sent.status != 0) {
        throw Missed{"the blow sent", sent.err};
    }
    expect(*visit, "Do you want to Quick Heal (Y/n)? :");
    visit->send("N");
    expect(*visit, "Kord Ironfist has attacked you for 50 damage!");
    for (int i = 0; i < 15 && !visit->wait_for("You have been killed!!!", 400ms); ++i) {
        visit->send(" ");
    }
    expect(*visit, "Do you will Minerva to resurrect you (Y/n)?");
    return visit;
}

struct Picture {
    const char* name;
    Scene scene;
};

const Picture kPictures[] = {
    {"realm-menu", realm_menu}, {"pack", pack},   {"couriers", couriers},
    {"arena", arena},           {"death", death},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvora_pictures <out-dir> [<picture>...]\n");
        return 2;
    }
    const std::string out_dir = std::string(argv[1]) + "/";
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    int failed = 0;
    for (const Picture& picture : kPictures) {
        if (!wanted.empty() &&
            std::find(wanted.begin(), wanted.end(), picture.name) == wanted.end()) {
            continue;
        }
        // A fresh realm for each picture: two nodes, UTF-8 so the art's CP437
        // symbols reach the screen as glyphs, no Kelvorans to interrupt.
        RealmFixture realm(RealmOptions{8, 2, true, 0});
        if (!realm.ready()) {
            std::fprintf(stderr, "%s: the realm was not made:\n%s\n", picture.name,
                         realm.setup_log().c_str());
            return 1;
        }
        std::vector<std::unique_ptr<PtySession>> others;
        try {
            std::unique_ptr<PtySession> visit = picture.scene(realm, others);
            settle(*visit);
            const std::string path = out_dir + picture.name + ".ans";
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << screen_as_ans(*visit);
            if (!out) {
                std::fprintf(stderr, "%s: cannot write %s\n", picture.name, path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        } catch (const Missed& missed) {
            std::fprintf(stderr, "%s: waited in vain for %s; the screen:\n%s\n", picture.name,
                         missed.what.c_str(), missed.screen.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

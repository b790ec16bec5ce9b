// `lordhost show`: one warrior's record as it lies on disk, field by field:
// the host part from PLAYER.DAT and, given the door directory, its inventory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "args.h"
#include "commands.h"
#include "host_files.h"
#include "record_fields.h"

namespace kelvora::lordhost {

// Prints one account's host fields and, when a door directory is given, reads the inventory into
// the same record and prints that part too. Bad arguments return 2 and an unknown account 1, while
// a missing inventory record is just reported and still returns 0.
int command_show(const std::vector<std::string>& words) {
    Args args;
    std::string error;
    if (!parse_args(words, {}, {}, args, error) || args.positional.size() < 2 ||
        args.positional.size() > 3) {
        std::fprintf(stderr, "%s%susage: lordhost show <lord-dir> <account> [<door-dir>]\n",
                     error.c_str(), error.empty() ? "" : "\n");
        return 2;
    }
    const std::string lord_dir = absolute_dir(args.positional[0]);
    char* end = nullptr;
    const long account = std::strtol(args.positional[1].c_str(), &end, 10);
    std::optional<PlayerRecord> rec;
    // The empty check is needed because strtol on "" also leaves end at a zero byte. Trailing text
    // as in "12x" fails on *end, and 40000 fails the range check before the cast. A rejected
    // number leaves rec empty, so it shares the message for a missing record.
    if (!args.positional[1].empty() && *end == '\0' && account >= 0 && account <= INT16_MAX) {
        rec = read_host_record(lord_dir, static_cast<int>(account));
    }
    if (!rec) {
        std::fprintf(stderr, "lordhost: PLAYER.DAT in %s has no account %s (%d records)\n",
                     lord_dir.c_str(), args.positional[1].c_str(), count_host_records(lord_dir));
        return 1;
    }
    std::printf("Account %ld (%s), PLAYER.DAT:\n", account, rec->plain_name);
    print_fields(*rec, RecordPart::host);
    if (args.positional.size() == 3) {
        std::printf("PLAYERS.INV:\n");
        if (read_inventory_record(absolute_dir(args.positional[2]), static_cast<int>(account),
                                  *rec)) {
            print_fields(*rec, RecordPart::inventory);
        } else {
            std::printf("  (no record)\n");
        }
    }
    return 0;
}

} // namespace kelvora::lordhost

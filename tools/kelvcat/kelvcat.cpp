// kelvcat: the item catalogue tool. "build" compiles a readable catalogue source
// into TREASURE.DAT or SPECIAL.DAT, refusing anything the program could not show;
// "list" prints a catalogue file back in the source form for a sysop.
#include <strings.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/tool_files.h"
#include "catalogue_file.h"
#include "catalogue_source.h"

namespace {

// Runs one of two commands and reports through messages on standard error and an exit status.
// Building reads and parses a source, compares its numbering with the name of the output, and
// writes only after both succeed. Listing decodes a file and prints the readable form, even for a
// damaged file, as far as whole records go. The status is 0 for success, 1 for a failed command
// and 2 for wrong arguments.
const char kUsage[] = "usage: kelvcat build <catalogue-source> <TREASURE.DAT|SPECIAL.DAT>\n"
                      "       kelvcat list <TREASURE.DAT|SPECIAL.DAT>\n";

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The sign of the item numbers a catalogue file holds, told by its name: 0 when
// the name is neither of the program's two.
int sign_of_file(const std::string& path) {
    const std::string name = base_name(path);
    if (strcasecmp(name.c_str(), "SPECIAL.DAT") == 0) {
        return -1;
    }
    if (strcasecmp(name.c_str(), "TREASURE.DAT") == 0) {
        return 1;
    }
    return 0;
}

std::string where(const std::string& path, size_t line) {
    return line == 0 ? path : path + ":" + std::to_string(line);
}

int build(const std::string& source, const std::string& output) {
    std::string text;
    if (!kelvora::tools::read_file(source, &text)) {
        std::fprintf(stderr, "kelvcat: cannot read %s\n", source.c_str());
        return 1;
    }
    kelvcat::Catalogue catalogue;
    std::vector<kelvcat::Diagnostic> warnings;
    kelvcat::Diagnostic error;
    const bool parsed = kelvcat::parse_catalogue(text, &catalogue, &warnings, &error);
    // Warnings are printed before the result is looked at, so those found ahead of a fault are
    // shown too.
    for (const kelvcat::Diagnostic& warning : warnings) {
        std::fprintf(stderr, "kelvcat: %s: warning: %s\n", where(source, warning.line).c_str(),
                     warning.text.c_str());
    }
    if (!parsed) {
        std::fprintf(stderr, "kelvcat: %s: %s\n", where(source, error.line).c_str(),
                     error.text.c_str());
        return 1;
    }
    const int sign = sign_of_file(output);
    // A name other than the two known ones gives 0 and takes either numbering. A source numbered
    // -1, -2 sent to TREASURE.DAT stops here, because the file itself stores no sign.
    if (sign != 0 && sign != catalogue.sign) {
        std::fprintf(stderr, "kelvcat: %s numbers its items %s; %s holds items %s\n",
                     source.c_str(), catalogue.sign > 0 ? "1, 2, 3 ..." : "-1, -2, -3 ...",
                     base_name(output).c_str(), sign > 0 ? "1, 2, 3 ..." : "-1, -2, -3 ...");
        return 1;
    }
    if (!kelvora::tools::write_file(output, kelvcat::encode_catalogue_file(catalogue.items))) {
        std::fprintf(stderr, "kelvcat: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

int list(const std::string& path) {
    std::string bytes;
    if (!kelvora::tools::read_file(path, &bytes)) {
        std::fprintf(stderr, "kelvcat: cannot read %s\n", path.c_str());
        return 1;
    }
    kelvcat::Catalogue catalogue;
    // The bytes do not tell treasures from specials, so the name decides; any name but SPECIAL.DAT
    // is listed with positive numbers.
    catalogue.sign = sign_of_file(path) < 0 ? -1 : 1;
    std::string problem;
    const bool whole = kelvcat::decode_catalogue_file(bytes, &catalogue.items, &problem);
    // The heading starts with '#', so the parser skips it and the listing can serve as a source
    // again.
    std::printf("# %s: %zu items\n\n%s", base_name(path).c_str(), catalogue.items.size(),
                kelvcat::format_catalogue(catalogue).c_str());
    if (!whole) {
        std::fprintf(stderr, "kelvcat: %s %s\n", path.c_str(), problem.c_str());
    }
    // Flushing brings out a failed write of buffered output, such as on a full disk, while the
    // status can still report it. A file cut short also gives 1, although its whole records were
    // printed.
    return std::fflush(stdout) == 0 && whole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 4) {
        return build(argv[2], argv[3]);
    }
    if (command == "list" && argc == 3) {
        return list(argv[2]);
    }
    std::fputs(kUsage, stderr);
    return 2;
}

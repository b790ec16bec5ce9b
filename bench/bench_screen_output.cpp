// What a line of a list costs the toolkit's output: a line of LORD's players list
// as the realm menu's L prints it (colour codes, a formatted record) through
// od_printf to an ANSI caller on the in-process link, in CP437 and in UTF-8. The
// floor beside it, measured in the same run, is what no output can avoid: the
// line formatted by vsnprintf, and the very bytes the caller got copied into the
// link's buffer. Every screen goes this way, and a way into the arena of a big
// board draws a line or two for each of its nodes.
//   bench_screen_output [lines per block=20000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "median.h"

namespace {

using kelvora::bench::median;
using Clock = std::chrono::steady_clock;

constexpr int kBlocks = 7;
constexpr char kListLine[] = " `bright green`%4d`dark green`) -   `bright white`%-20s   %s  "
                             "%3d %12ld %s  %s\n\r";

void print_line(int number) {
    od_printf(kListLine, number % 10000, "Sir Galahad", "`bright red`Death Knight`dark green`", 12,
              1234567L, "`bright green`Alive`dark green`", "`bright red`Yes");
}

template <typename Work>
double block_us(int lines, Work work) {
    const auto start = Clock::now();
    for (int i = 0; i < lines; ++i) {
        work(i);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / lines;
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (lines < 1) {
        std::fprintf(stderr, "usage: bench_screen_output [lines per block]\n");
        return 2;
    }
    std::printf("One line of the players list through od_printf to an ANSI caller, %d lines "
                "a block, median of %d blocks.\n",
                lines, kBlocks);
    std::printf("%-6s %12s %14s %14s %7s\n", "wire", "bytes/line", "od_printf us", "floor us",
                "ratio");
    for (const OdCharSet char_set : {OdCharSet::cp437, OdCharSet::utf8}) {
        od_reset_for_tests();
        od_use_memory_link();
        od_control.user_ansi = true;
        od_control.char_set = char_set;
        print_line(0); // the first change resets the terminal
        memory_link_take_output();
        print_line(1);
        const std::string wire_line = memory_link_take_output();

        std::vector<double> ours;
        std::vector<double> floor;
        std::string copied;
        char formatted[512];
        for (int block = 0; block < kBlocks; ++block) {
            ours.push_back(block_us(lines, print_line));
            memory_link_take_output();
            copied.clear();
            floor.push_back(block_us(lines, [&](int i) {
                std::snprintf(formatted, sizeof formatted, kListLine, i % 10000, "Sir Galahad",
                              "`bright red`Death Knight`dark green`", 12, 1234567L,
                              "`bright green`Alive`dark green`", "`bright red`Yes");
                copied += wire_line;
            }));
        }
        const double ours_us = median(ours);
        const double floor_us = median(floor);
        std::printf("%-6s %12zu %14.3f %14.3f %7.2f\n",
                    char_set == OdCharSet::utf8 ? "UTF-8" : "CP437", wire_line.size(), ours_us,
                    floor_us, ours_us / floor_us);
    }
    return 0;
}

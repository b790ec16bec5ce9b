// Art for the caller's terminal mode: a loose file in doorpath when there is one
// (its name in any letter case), otherwise a topic of the enciphered archive
// (KELVRIP.ART, KELVANS.ART, KELVASC.ART), falling back from RIP to ANSI to plain
// text.
#pragma once

namespace kelvora {

constexpr int kArchiveRip = -3;
constexpr int kArchiveAnsi = -4;
constexpr int kArchiveAscii = -5;

// Shows topic; non-zero when some art was shown.
int g_send_file(const char* topic);
// Shows topic from the archive of kind; 1 when the topic was found (shown wholly
// or until a key stopped it), 0 otherwise.
int SendArchive(const char* topic, int kind);
// Clears the screen; RIP callers then get ZUL_KEYS.
void g_clr_scr();

} // namespace kelvora

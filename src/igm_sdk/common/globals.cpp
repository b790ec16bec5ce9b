// Storage for the session's globals, with the values a process starts with.
#include "igm_sdk/common/globals.h"

namespace kelvora {

// Defines once each variable that globals.h declares extern; those with no initialiser have static
// storage and start zeroed, so the text buffers begin as empty strings and the records with all
// fields zero.
PlayerRecord player;
PlayerRecord opponent;
PlayerRecord npc;
LordInfo lord;
RosterEntry* list = nullptr;

// Eleven characters and the NUL take 12 of the 15 bytes, so a longer name has three to spare.
char executable[15] = "KELVORA.EXE";
char description[81];
uint8_t thisigm = 0;
char doorpath[PATH_MAX];
char node[5];
char configfile[PATH_MAX];
uint8_t majorbbs = 0;
char filename[PATH_MAX];
char tempfile[PATH_MAX];

int16_t nodes = 0;
int8_t total_npcs = 10;
int16_t showuninstalled = 1;
int16_t polltime = 50;
uint8_t time_op = 0;
uint8_t max_resurrections = 3;
int16_t exit_on_death = 1;
uint8_t answered = 0;
int read_lord = 0;
int16_t currentday = 0;

uint8_t attacked = 0;
int16_t echo = 0;
int16_t opponent_node = 0;
char opp_name[21];
char line1[kComposedTextSize], line2[kComposedTextSize], line3[kComposedTextSize];
char act1[kComposedTextSize], act2[kComposedTextSize], act3[kComposedTextSize];
SpellSlot spell[3];
TreasureRecord current_treasure;

unsigned char screen[4000];

} // namespace kelvora

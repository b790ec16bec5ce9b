// The process entry.
#include "kelvora/kelvora.h"

int main(int argc, char** argv) {
    return kelvora::kelvora_main(argc, argv);
}

// copperlagoon: the maze chase game played with one key.
#include "copperlagoon.h"

int main(int argc, char** argv) {
    return CopperlagoonMain(argc, argv);
}

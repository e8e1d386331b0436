/*
 * Entry point that runs the map viewer on the command line and returns its exit code.
 */
#include "view.h"

int main(int argc, char** argv) {
    return RunViewer(argc, argv);
}

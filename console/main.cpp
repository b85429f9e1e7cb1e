// ZRBX64c / ZRBX32c: the console archiver.
#include "console/program.h"

int main(int argc, char** argv) { return console::RunConsoleProgram(argc, argv); }

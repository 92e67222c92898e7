/*
 * Program entry: hands the arguments to runtime_main, which never returns.
 */
#include "app/runtime_main.h"

int main(int argc, char** argv) { app::runtime_main(argc, argv); }

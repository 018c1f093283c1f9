/*
 * Passes the command line to run and exits with its result.
 */
#include "shell/app/run.hh"

int main(int argc, char** argv) { return zelvora::shell::run(argc, argv); }

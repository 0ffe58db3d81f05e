// The batch mode: one command from the command line, run on the program's own
// routines without the screen, ending with an exit status that says what happened.
#pragma once

struct CommandLine;

// Exit status of the batch mode (see kExit* in app/cli.h).
int batch_main(const CommandLine& cl);

// The batch mode: one command from the command line, run on the program's own
// routines without the screen, ending with an exit status that says what happened.
//
// It runs in two steps around the start of the port backend: batch_prepare checks the
// command, the device and the options and reads the file, without the board;
// batch_run then drives the board through the routines.
#pragma once
#include <memory>

struct CommandLine;
struct BatchJob;

// The command ready to run on the board, or done already (devices, info, a usage
// error, a file that cannot be read): then the exit status is in `status`.
struct BatchPrepared {
  std::unique_ptr<BatchJob> job;  // nullptr: done
  int status = 0;
  BatchPrepared();
  BatchPrepared(BatchPrepared&&) noexcept;
  BatchPrepared& operator=(BatchPrepared&&) noexcept;
  ~BatchPrepared();
};
BatchPrepared batch_prepare(const CommandLine& cl);

// With the backend started and the signals installed: the command, to its exit status.
// The socket is unpowered when it returns; platform::SignalExit passes through.
int batch_run(BatchJob& job);
// The end of a command: the exit status it returns (after the board is stopped and the
// socket file saved), printed with the result as JSON when --json asks. Returns it.
int batch_end(BatchJob& job, int status);

// Signals and the socket. With a real board a signal must never leave a chip at Vcc or
// Vpp, so every catchable signal whose default action ends the process is caught:
//
// - The handler writes the idle state to the real port at once (async-signal-safe
//   writes only), on an alternate stack, with the asynchronous signals blocked. From
//   then on the port layer refuses any write that would power the socket.
// - A fault (SEGV, BUS, FPE, ILL) or an abort (ABRT, TRAP, SYS) then ends the process
//   at once, the terminal reset on the way. A fault inside the handler enters it again,
//   writes the port again and ends.
// - Every other such signal (INT, TERM, HUP, QUIT, PIPE, ALRM, USR1 ...) ends the program
//   in normal context: the next port access or key wait throws SignalExit, the entry
//   point brings the board to its idle state through the port layer (so the trace shows
//   it), closes the trace, saves the socket file, gives the terminal back and raises the
//   signal again with its default action. A second one before that ends at once.
// - A stop (TSTP, TTIN, TTOU) is held back while the socket is powered and taken at the
//   first port access or key wait that finds it unpowered.
// Signals ignored when the program started stay ignored.
#pragma once
#include <csignal>

namespace platform {

// Thrown out of a port access or key wait after a signal that ends the program.
// Deliberately not a std::exception: nothing on the way catches it.
struct SignalExit {
  int signal;
};

// Non-zero when a port access must take the slow path: a signal waits for normal
// context (exit or stop), or the emergency write has been made. One load per access.
extern volatile std::sig_atomic_t g_port_alarm;

// Installs the handlers and the alternate stack. Call once the port backend runs.
void signals_install();

// The port layer reports the socket's power after every control write.
extern volatile std::sig_atomic_t g_socket_powered;
inline void socket_power_changed(bool powered) { g_socket_powered = powered ? 1 : 0; }
// The port layer, at an access while g_port_alarm is set: throws SignalExit when the
// program must end; takes a held-back stop when the socket is unpowered.
void port_checkpoint();
// The Ctrl-Z key: stops the whole job, as the terminal's own Ctrl-Z does (a parent
// that waits for the program, a wrapper or make, stops with it and the shell gets the
// terminal back): at once when the socket is unpowered, else once it is. Nothing
// happens where SIGTSTP was ignored when the program started.
void stop_key();
// True from the emergency write on: writes that would power the socket are refused.
bool port_refuses_power();

// Around a blocking key wait: entering checks as port_checkpoint does; a signal that
// arrives inside wakes the wait (the read returns), so the next entry sees it.
void key_wait_enter();
void key_wait_leave();
struct KeyWait {
  KeyWait() { key_wait_enter(); }
  ~KeyWait() { key_wait_leave(); }
  KeyWait(const KeyWait&) = delete;
  KeyWait& operator=(const KeyWait&) = delete;
};

// The entry point caught SignalExit: port accesses and key waits no longer throw.
void signals_unwinding();
// The signal that ends the program (0: none): set by the handler, kept until the end.
int exit_signal();
// Ends the process with the default action of sig; _exit(128 + sig) if it survives.
[[noreturn]] void raise_default(int sig);

}  // namespace platform

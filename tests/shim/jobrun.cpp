// Runs a command as a job-control shell runs a foreground job: in a process group of
// its own that owns the terminal, with this process as its parent in the same session.
// Stops of the job then stop it (a job whose group has no such parent is "orphaned",
// and the kernel drops its stop signals). Waits for the job through any stops and
// ends as it ended.
//
//   jobrun PIDFILE COMMAND [ARG]...   the job's process id goes into PIDFILE
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: jobrun PIDFILE COMMAND [ARG]...\n");
    return 2;
  }
  std::signal(SIGTTOU, SIG_IGN);  // to hand the terminal over from the background
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) std::signal(sig, SIG_DFL);  // as a shell's job
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  setpgid(pid, pid);
  if (std::FILE* f = std::fopen(argv[1], "w")) {
    std::fprintf(f, "%d\n", static_cast<int>(pid));
    std::fclose(f);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  tcsetpgrp(STDIN_FILENO, getpgrp());
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

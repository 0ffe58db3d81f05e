// A stand-in for the Linux parallel-port driver, preloaded into the program by the
// end-to-end tests of the real-board path. The ppdev ioctls, on whatever file the
// program opened as its port, answer as a printer port with a board behind it: the
// loop-back of line_d0 to serial_in while Vcc is on, and a read-back register that
// loads a fixed chip byte while line_d1 is high and shifts it out, bit 7 first, on
// each falling edge of line_d2. Every register write is logged.
//
//   FAKE_PPDEV_LOG   the log: one line per write, "C0D" (control) or "D04" (data),
//                    kept in a shared file mapping, so that it is written without a
//                    system call (the program's signal handler writes the port too)
//                    and stays complete however the process ends. The file ends in
//                    NUL bytes after the last line.
//   FAKE_PPDEV_READ  the byte every read of the chip gives, two hex digits (default 00)
//   FAKE_PPDEV_STALL a hex address: the first write strobe with the board driving the
//                    bus while the address register holds it sleeps inside its control
//                    write (FAKE_PPDEV_STALL_US microseconds, default 2000), as a
//                    preempted program would stop there. With it set the log also
//                    has a line "S<address, 5 hex digits><byte>" at each such strobe and
//                    "W<ms>" before a write that follows the one before by 10 ms or more.
//   FAKE_PPDEV_ACCESS_NS  each register access busy-waits this long (default 0), as
//                    the bus cycles of a real port take their time
//   FAKE_PPDEV_CALLS=1  the port thread watched (the thread that writes the registers):
//                    at each write strobe with the board driving the bus a line
//                    "T<address, 5 hex digits><byte> <ns> <rw> <vol> <invol> <other> <faults>"
//                    gives the time since the strobe before, and what happened since:
//                    read/write-class system calls of the port thread as the kernel
//                    counts them (the stand-in's own taken out), its voluntary context
//                    switches (it blocked, for whatever reason) and involuntary ones
//                    (the system preempted it), the writes other threads made, and the
//                    port thread's page faults (the stand-in's own taken out). Each
//                    call of the port thread to a function that may block (write, fsync,
//                    nanosleep, poll, a mutex or futex wait, ...) adds a line "X<name>".
//                    Put the log on a memory file system (/dev/shm): a fault on a page of
//                    a disk file's mapping may block the thread that writes it.
//
// Real-time scheduling and locked memory are refused, so that a test never runs a
// busy-waiting SCHED_FIFO process (FAKE_PPDEV_REALTIME=1 lets them through, for a
// measurement by hand with tarn check --timing).
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kChunk = 4u << 20;
constexpr size_t kReserve = 64u << 10;  // room kept for writes from a signal handler

int g_log_fd = -1;
char* g_log = nullptr;
size_t g_size = 0;
size_t g_used = 0;

uint8_t g_control = 0x0C, g_data = 0;
uint8_t g_chip_byte = 0x00;
uint8_t g_shift = 0xFF;
uint32_t g_address = 0;  // the board's address shift register
bool g_record = false;   // FAKE_PPDEV_STALL given
bool g_stall_armed = false;
uint32_t g_stall_at = 0;
unsigned g_stall_us = 2000;
uint64_t g_last_write_ns = 0;
uint64_t g_access_ns = 0;

using IoctlFn = int (*)(int, unsigned long, void*);
IoctlFn g_real_ioctl = nullptr;

// FAKE_PPDEV_CALLS: the port thread and what it did since the last strobe.
bool g_calls = false;
std::atomic<pid_t> g_port_tid{0};
__attribute__((tls_model("initial-exec"))) thread_local pid_t t_tid = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool t_inside = false;  // the stand-in's own work
int g_io_fd = -1;             // /proc/thread-self/io of the port thread
uint64_t g_last_rw = 0;       // its syscr + syscw at the last strobe
long g_last_vol = 0, g_last_invol = 0;
long g_own_vol = 0, g_own_invol = 0;  // switches inside the stand-in's own log growth
uint64_t g_last_strobe_ns = 0;
std::atomic<uint64_t> g_other_writes{0};
uint64_t g_last_other = 0;

pid_t thread_id() {
  if (t_tid == 0) t_tid = static_cast<pid_t>(syscall(SYS_gettid));
  return t_tid;
}

long g_last_faults = 0, g_own_faults = 0;  // page faults, the same way

void thread_switches(long& vol, long& invol, long& faults) {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  vol = use.ru_nvcsw;
  invol = use.ru_nivcsw;
  faults = use.ru_minflt + use.ru_majflt;
}

bool grow_log() {
  const size_t size = g_size + kChunk;
  if (ftruncate(g_log_fd, static_cast<off_t>(size)) != 0) return false;
  void* p = g_log ? mremap(g_log, g_size, size, MREMAP_MAYMOVE)
                  : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, g_log_fd, 0);
  if (p == MAP_FAILED) return false;
  g_log = static_cast<char*>(p);
  g_size = size;
  return true;
}

// The log's growth, and with FAKE_PPDEV_CALLS its pages touched at once; what it costs
// the thread is the stand-in's, not the program's.
bool grow() {
  if (!g_calls || g_port_tid.load() != thread_id()) return grow_log();
  long vol0, invol0, faults0, vol1, invol1, faults1;
  thread_switches(vol0, invol0, faults0);
  const size_t from = g_size;
  const bool ok = grow_log();
  if (ok)
    for (size_t at = from; at < g_size; at += 4096) g_log[at] = 0;
  thread_switches(vol1, invol1, faults1);
  g_own_vol += vol1 - vol0;
  g_own_invol += invol1 - invol0;
  g_own_faults += faults1 - faults0;
  return ok;
}

void log_write(char reg, uint8_t value) {
  if (!g_log || (g_size - g_used < kReserve && !grow()) || g_size - g_used < 4) return;
  static const char kHex[] = "0123456789ABCDEF";
  char* at = g_log + g_used;
  at[0] = reg;
  at[1] = kHex[value >> 4];
  at[2] = kHex[value & 15];
  at[3] = '\n';
  g_used += 4;
}

void log_text(const char* text, size_t n) {
  if (!g_log || (g_size - g_used < kReserve && !grow()) || g_size - g_used < n) return;
  for (size_t i = 0; i < n; ++i) g_log[g_used + i] = text[i];
  g_used += n;
}

uint64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The record's quiet times: a line before a write that comes 10 ms or more after the
// one before.
void note_quiet() {
  if (!g_record) return;
  const uint64_t now = now_ns();
  if (g_last_write_ns != 0 && now - g_last_write_ns >= 10000000ull) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "W%llu\n",
                                static_cast<unsigned long long>((now - g_last_write_ns) / 1000000ull));
    log_text(line, static_cast<size_t>(n));
  }
  g_last_write_ns = now;
}

// A write strobe while the board drives the bus: recorded, and the one stall.
void strobe_asserted() {
  char line[16];
  const int n = std::snprintf(line, sizeof line, "S%05X%02X\n", g_address, g_data);
  log_text(line, static_cast<size_t>(n));
  if (g_stall_armed && g_address == g_stall_at) {
    g_stall_armed = false;
    usleep(g_stall_us);
    g_last_write_ns = now_ns();
  }
}

// FAKE_PPDEV_CALLS: the port thread's read/write-class system calls so far, as the
// kernel counts them (the read of the count itself included).
uint64_t port_rw_calls() {
  char text[512];
  const ssize_t n = pread(g_io_fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = 0;
  uint64_t total = 0;
  for (const char* key : {"syscr: ", "syscw: "})
    for (const char* at = text; (at = std::strstr(at, key)) != nullptr; at += 1) {
      total += std::strtoull(at + std::strlen(key), nullptr, 10);
      break;
    }
  return total;
}

// The first register write names the port thread.
void watch_port_thread() {
  if (!g_calls || g_port_tid.load() != 0) return;
  g_port_tid = thread_id();
  // The pages of the log made before the thread was known, touched now as grow()
  // touches later ones: their first writes fault no more inside a load.
  for (size_t at = g_used; g_log && at < g_size; at += 4096) g_log[at] = 0;
  g_io_fd = open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
  g_last_rw = port_rw_calls();
  thread_switches(g_last_vol, g_last_invol, g_last_faults);
  g_last_other = g_other_writes.load();
}

// A write strobe while the board drives the bus: the time since the one before and
// what the port thread did in between.
void strobe_calls() {
  const uint64_t now = now_ns();
  const uint64_t rw = port_rw_calls();
  long vol, invol, faults;
  thread_switches(vol, invol, faults);
  const uint64_t other = g_other_writes.load();
  // The count read at the last strobe was taken before that read itself was counted.
  const uint64_t program_rw = rw - g_last_rw - (g_last_strobe_ns != 0 ? 1 : 0);
  char line[96];
  const int n = std::snprintf(line, sizeof line, "T%05X%02X %llu %llu %ld %ld %llu %ld\n", g_address, g_data,
                              static_cast<unsigned long long>(g_last_strobe_ns ? now - g_last_strobe_ns : 0),
                              static_cast<unsigned long long>(program_rw), vol - g_last_vol - g_own_vol,
                              invol - g_last_invol - g_own_invol,
                              static_cast<unsigned long long>(other - g_last_other),
                              faults - g_last_faults - g_own_faults);
  log_text(line, static_cast<size_t>(n));
  g_own_vol = g_own_invol = g_own_faults = 0;
  g_last_strobe_ns = now;
  g_last_other = other;
  // What the lines above cost is the stand-in's: the counts start again after them.
  g_last_rw = rw;
  thread_switches(g_last_vol, g_last_invol, g_last_faults);
}

__attribute__((constructor)) void start() {
  if (const char* calls = std::getenv("FAKE_PPDEV_CALLS")) g_calls = calls[0] == '1';
  if (const char* at = std::getenv("FAKE_PPDEV_STALL")) {
    g_record = g_stall_armed = true;
    g_stall_at = static_cast<uint32_t>(std::strtoul(at, nullptr, 16));
  }
  if (const char* ns = std::getenv("FAKE_PPDEV_ACCESS_NS")) g_access_ns = std::strtoull(ns, nullptr, 10);
  if (const char* us = std::getenv("FAKE_PPDEV_STALL_US")) g_stall_us = static_cast<unsigned>(std::strtoul(us, nullptr, 10));
  g_real_ioctl = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  if (const char* byte = std::getenv("FAKE_PPDEV_READ"))
    g_chip_byte = static_cast<uint8_t>(std::strtoul(byte, nullptr, 16));
  const char* path = std::getenv("FAKE_PPDEV_LOG");
  if (!path) return;
  g_log_fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Out of the way of the standard descriptors: this runs before the program's main,
  // and a test that starts it with 0, 1 or 2 closed must find them closed.
  if (g_log_fd >= 0 && g_log_fd < 3) {
    const int high = fcntl(g_log_fd, F_DUPFD_CLOEXEC, 10);
    close(g_log_fd);
    g_log_fd = high;
  }
  if (g_log_fd >= 0) grow();
}

void write_data(uint8_t value) {
  const uint8_t old = g_data;
  g_data = value;
  // The address register shifts line_d1 in on each rising line_d0 while the board
  // leaves the bus (control bit 1 clear).
  if ((value & 0x01) && !(old & 0x01) && !(g_control & 0x02))
    g_address = ((g_address << 1) | ((value & 0x02) ? 1u : 0u)) & 0x7FFFF;
  if (value & 0x02) {
    g_shift = g_chip_byte;  // load while line_d1 is high
  } else if ((old & 0x04) && !(value & 0x04)) {
    g_shift = static_cast<uint8_t>(g_shift << 1 | 1);
  }
  log_write('D', value);
}

uint8_t status() {
  const bool powered = g_control & 0x04;
  uint8_t s = 0x3F;
  if (!(powered && (g_data & 0x01))) s |= 0x80;  // serial_in, inverted
  if (!(g_shift & 0x80)) s |= 0x40;              // read_line: 0 for a 1 bit
  return s;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  auto* byte = static_cast<uint8_t*>(arg);
  if (g_access_ns != 0 && (request == PPWCONTROL || request == PPWDATA || request == PPRSTATUS)) {
    const uint64_t end = now_ns() + g_access_ns;
    while (now_ns() < end) {
    }
  }
  switch (request) {
    case PPEXCL:
    case PPCLAIM:
    case PPRELEASE:
      return 0;
    case PPWCONTROL: {
      t_inside = true;
      watch_port_thread();
      note_quiet();
      const bool strobe = (*byte & 0x0A) == 0x0A && (g_control & 0x0A) != 0x0A;
      g_control = *byte;
      log_write('C', *byte);
      if (g_record && strobe) strobe_asserted();
      if (g_calls && strobe) strobe_calls();
      t_inside = false;
      return 0;
    }
    case PPWDATA:
      t_inside = true;
      watch_port_thread();
      note_quiet();
      t_inside = false;
      write_data(*byte);
      return 0;
    case PPRSTATUS:
      *byte = status();
      return 0;
    case PPRCONTROL:
      *byte = g_control;
      return 0;
    case PPRDATA:
      *byte = g_data;
      return 0;
    default:
      if (!g_real_ioctl) {
        errno = ENOSYS;
        return -1;
      }
      return g_real_ioctl(fd, request, arg);
  }
}

namespace {
bool realtime_allowed() {
  const char* allow = std::getenv("FAKE_PPDEV_REALTIME");
  return allow && allow[0] == '1';
}
}  // namespace

extern "C" int sched_setscheduler(pid_t pid, int policy, const struct sched_param* param) {
  if (realtime_allowed()) {
    using Fn = int (*)(pid_t, int, const struct sched_param*);
    if (auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "sched_setscheduler"))) return real(pid, policy, param);
  }
  errno = EPERM;
  return -1;
}

extern "C" int mlockall(int flags) {
  if (realtime_allowed()) {
    using Fn = int (*)(int);
    if (auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "mlockall"))) return real(flags);
  }
  errno = EPERM;
  return -1;
}

// ---- FAKE_PPDEV_CALLS: calls that may block, seen from the port thread --------------

namespace {

// Notes a call by its name when the port thread makes it (not the stand-in itself);
// a write-class call of another thread counts for the next strobe's line.
void note_call(const char* name, bool writes) {
  if (!g_calls || t_inside) return;
  const pid_t port = g_port_tid.load();
  if (port == 0) return;
  if (thread_id() != port) {
    if (writes) g_other_writes.fetch_add(1);
    return;
  }
  t_inside = true;
  char line[48];
  const int n = std::snprintf(line, sizeof line, "X%s\n", name);
  log_text(line, static_cast<size_t>(n));
  t_inside = false;
}

// The next definition of name, looked up once; no guarded static, whose wait could
// itself come through syscall() here.
template <typename Fn>
Fn real(Fn& slot, const char* name) {
  Fn fn = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
  if (!fn) {
    fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    __atomic_store_n(&slot, fn, __ATOMIC_RELEASE);
  }
  return fn;
}

}  // namespace

// Each stands in front of the C library's function of its name and passes the call on.
#define FAKE_PPDEV_PASS(ret, name, writes, params, args)          \
  extern "C" ret name params {                                     \
    static ret(*slot) params = nullptr;                            \
    auto next = real(slot, #name);                                 \
    note_call(#name, writes);                                      \
    return next args;                                              \
  }

FAKE_PPDEV_PASS(ssize_t, write, true, (int fd, const void* b, size_t n), (fd, b, n))
FAKE_PPDEV_PASS(ssize_t, writev, true, (int fd, const struct iovec* v, int n), (fd, v, n))
FAKE_PPDEV_PASS(ssize_t, pwrite, true, (int fd, const void* b, size_t n, off_t o), (fd, b, n, o))
FAKE_PPDEV_PASS(ssize_t, pwrite64, true, (int fd, const void* b, size_t n, off64_t o), (fd, b, n, o))
FAKE_PPDEV_PASS(ssize_t, read, false, (int fd, void* b, size_t n), (fd, b, n))
FAKE_PPDEV_PASS(ssize_t, readv, false, (int fd, const struct iovec* v, int n), (fd, v, n))
FAKE_PPDEV_PASS(int, fsync, true, (int fd), (fd))
FAKE_PPDEV_PASS(int, fdatasync, true, (int fd), (fd))
FAKE_PPDEV_PASS(void, sync, true, (), ())
FAKE_PPDEV_PASS(int, syncfs, true, (int fd), (fd))
FAKE_PPDEV_PASS(int, msync, true, (void* a, size_t n, int f), (a, n, f))
FAKE_PPDEV_PASS(int, close, false, (int fd), (fd))
FAKE_PPDEV_PASS(int, nanosleep, false, (const struct timespec* t, struct timespec* r), (t, r))
FAKE_PPDEV_PASS(int, clock_nanosleep, false, (clockid_t c, int f, const struct timespec* t, struct timespec* r),
                (c, f, t, r))
FAKE_PPDEV_PASS(int, usleep, false, (useconds_t us), (us))
FAKE_PPDEV_PASS(unsigned, sleep, false, (unsigned s), (s))
FAKE_PPDEV_PASS(int, poll, false, (struct pollfd* f, nfds_t n, int t), (f, n, t))
FAKE_PPDEV_PASS(int, ppoll, false, (struct pollfd* f, nfds_t n, const struct timespec* t, const sigset_t* m),
                (f, n, t, m))
FAKE_PPDEV_PASS(int, select, false, (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t), (n, r, w, e, t))
FAKE_PPDEV_PASS(int, pselect, false,
                (int n, fd_set* r, fd_set* w, fd_set* e, const struct timespec* t, const sigset_t* m),
                (n, r, w, e, t, m))
FAKE_PPDEV_PASS(int, epoll_wait, false, (int e, struct epoll_event* v, int n, int t), (e, v, n, t))
FAKE_PPDEV_PASS(int, sched_yield, false, (), ())
FAKE_PPDEV_PASS(int, pthread_cond_wait, false, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
FAKE_PPDEV_PASS(int, pthread_cond_timedwait, false,
                (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
FAKE_PPDEV_PASS(int, pthread_join, false, (pthread_t t, void** r), (t, r))
FAKE_PPDEV_PASS(int, sem_wait, false, (sem_t* s), (s))
FAKE_PPDEV_PASS(int, sem_timedwait, false, (sem_t* s, const struct timespec* t), (s, t))
FAKE_PPDEV_PASS(size_t, fwrite, true, (const void* b, size_t size, size_t n, FILE* f), (b, size, n, f))
FAKE_PPDEV_PASS(int, fputs, true, (const char* t, FILE* f), (t, f))
FAKE_PPDEV_PASS(int, fputc, true, (int c, FILE* f), (c, f))
FAKE_PPDEV_PASS(int, putc, true, (int c, FILE* f), (c, f))
FAKE_PPDEV_PASS(int, puts, true, (const char* t), (t))
FAKE_PPDEV_PASS(int, putchar, true, (int c), (c))
FAKE_PPDEV_PASS(int, fflush, true, (FILE * f), (f))
FAKE_PPDEV_PASS(int, vfprintf, true, (FILE * f, const char* format, va_list a), (f, format, a))
FAKE_PPDEV_PASS(int, vprintf, true, (const char* format, va_list a), (format, a))
#undef FAKE_PPDEV_PASS

extern "C" int fprintf(FILE* f, const char* format, ...) {
  static int (*slot)(FILE*, const char*, va_list) = nullptr;
  auto next = real(slot, "vfprintf");
  note_call("fprintf", true);
  va_list a;
  va_start(a, format);
  const int n = next(f, format, a);
  va_end(a);
  return n;
}

extern "C" int printf(const char* format, ...) {
  static int (*slot)(const char*, va_list) = nullptr;
  auto next = real(slot, "vprintf");
  note_call("printf", true);
  va_list a;
  va_start(a, format);
  const int n = next(format, a);
  va_end(a);
  return n;
}

// A futex wait or any other system call made through syscall().
extern "C" long syscall(long number, ...) {
  static long (*slot)(long, long, long, long, long, long, long) = nullptr;
  auto next = real(slot, "syscall");
  va_list a;
  va_start(a, number);
  long v[6];
  for (long& x : v) x = va_arg(a, long);
  va_end(a);
  if (number != SYS_gettid) note_call(number == SYS_futex ? "futex" : "syscall", false);
  return next(number, v[0], v[1], v[2], v[3], v[4], v[5]);
}

// open() and openat(), whose mode comes only with O_CREAT or O_TMPFILE.
extern "C" int open(const char* path, int flags, ...) {
  static int (*slot)(const char*, int, ...) = nullptr;
  auto next = real(slot, "open");
  va_list a;
  va_start(a, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(a, int)) : 0;
  va_end(a);
  note_call("open", false);
  return next(path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  static int (*slot)(int, const char*, int, ...) = nullptr;
  auto next = real(slot, "openat");
  va_list a;
  va_start(a, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(a, int)) : 0;
  va_end(a);
  note_call("openat", false);
  return next(dir, path, flags, mode);
}

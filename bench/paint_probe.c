/* Starts a GUI program and watches its X window from outside until its page has settled, then
 * reads its memory from /proc. The program itself is not changed and needs no help: the same
 * probe measures the host and the bare baseline.
 *
 *   paint_probe [-i interval_ms] [-s settle_ms] [-S stable_ms] [-t timeout_ms] [-g rrggbb] [-o frame.ppm] [-v]
 *               -- program args...
 *
 * Clock: CLOCK_MONOTONIC read right before fork(). Every interval the probe looks for a viewable
 * top-level window whose _NET_WM_PID is the child, then copies that window's area of the screen
 * (read from the root window, through shared memory when possible, so window-manager frames
 * and off-screen parts do not matter). Every changed frame is kept as a small copy (every
 * THUMB_STEP-th pixel each way).
 * - window mapped: the window first became viewable;
 * - first non-grey frame: the first frame that is neither one flat toolkit colour (-g, default
 *   GTK's Adwaita window background f6f5f4) nor flat black (the window not drawn yet);
 * - first paint: the first of two successive frames with at least MIN_COLOURS colours;
 * - first page: the page has settled when the frame has not changed (beyond SAME_PERMILLE of its
 *   pixels) for stable_ms; the first page is the earliest frame from the first paint on that
 *   already looked like that.
 * Flat frames before the page are listed as colour:ms, so a grey or white flash shows.
 * Memory is read settle_ms after the first page: VmRSS of the program and of all its
 * descendants (web, network and sandbox helper processes), and Pss summed over all of them.
 * One line of key=value pairs goes to stdout; then the program and its descendants are stopped.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { MIN_COLOURS = 8, MAX_PROCS = 256, THUMB_STEP = 4, SAME_PERMILLE = 2, MAX_FRAMES = 4096 };

static int verbose;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sleep_until(double ms) {
  struct timespec t = {.tv_sec = (time_t)(ms / 1e3), .tv_nsec = (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) == EINTR) {
  }
}

/* Windows vanish and change while we look at them; such errors are expected. */
static int ignore_x_error(Display *d, XErrorEvent *e) {
  (void)d, (void)e;
  return 0;
}

static long window_pid(Display *d, Window w, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char *data = NULL;
  long pid = -1;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &rest, &data) == Success &&
      data && format == 32 && count == 1)
    pid = (long)*(unsigned long *)data;
  if (data) XFree(data);
  return pid;
}

/* The largest viewable window of the process anywhere in the tree. */
static void find_window(Display *d, Window w, Atom pid_atom, long pid, Window *best, long *best_area) {
  XWindowAttributes a;
  if (window_pid(d, w, pid_atom) == pid && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
      (long)a.width * a.height > *best_area) {
    *best = w;
    *best_area = (long)a.width * a.height;
  }
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; i++) find_window(d, children[i], pid_atom, pid, best, best_area);
  if (children) XFree(children);
}

/* Copies of a window's screen area. Shared memory when the server offers it: a sample then costs
 * about a millisecond instead of tens, so the probe hardly slows the X server it shares. */
typedef struct {
  XImage *img;
  XShmSegmentInfo shm;
  int use_shm;
} Grab;

static void grab_release(Display *d, Grab *g) {
  if (!g->img) return;
  if (g->use_shm) {
    XShmDetach(d, &g->shm);
    XSync(d, False);
    shmdt(g->shm.shmaddr);
    shmctl(g->shm.shmid, IPC_RMID, NULL);
  }
  XDestroyImage(g->img);
  g->img = NULL;
}

/* Reads the window's area of the root into g->img; 0 when it cannot be read now. */
static int grab_window(Display *d, Window w, Grab *g) {
  XWindowAttributes a;
  Window root = DefaultRootWindow(d), unused;
  int x, y, screen = DefaultScreen(d);
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  if (!XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &unused)) return 0;
  int right = x + a.width, bottom = y + a.height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (right > DisplayWidth(d, screen)) right = DisplayWidth(d, screen);
  if (bottom > DisplayHeight(d, screen)) bottom = DisplayHeight(d, screen);
  const int width = right - x, height = bottom - y;
  if (width <= 0 || height <= 0) return 0;
  if (!g->use_shm) {
    if (g->img) XDestroyImage(g->img);
    g->img = XGetImage(d, root, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    return g->img != NULL;
  }
  if (g->img && (g->img->width != width || g->img->height != height)) grab_release(d, g);
  if (!g->img) {
    g->img = XShmCreateImage(d, DefaultVisual(d, screen), (unsigned)DefaultDepth(d, screen), ZPixmap, NULL, &g->shm,
                             (unsigned)width, (unsigned)height);
    if (!g->img) return 0;
    g->shm.shmid = shmget(IPC_PRIVATE, (size_t)g->img->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
    g->shm.shmaddr = g->img->data = shmat(g->shm.shmid, NULL, 0);
    g->shm.readOnly = False;
    XShmAttach(d, &g->shm);
  }
  return XShmGetImage(d, root, g->img, x, y, AllPlanes);
}

/* Distinct colours in the image, counted up to `cap` (at most 16). */
static int count_colours(XImage *img, int cap) {
  unsigned long seen[16];
  int n = 0;
  const int direct = img->bits_per_pixel == 32;
  for (int row = 0; row < img->height && n < cap; row++) {
    const uint32_t *line = (const uint32_t *)(img->data + (size_t)row * (size_t)img->bytes_per_line);
    for (int col = 0; col < img->width && n < cap; col++) {
      const unsigned long p = direct ? (line[col] & 0xffffffu) : XGetPixel(img, col, row);
      if (n && p == seen[n - 1]) continue;
      int i = 0;
      while (i < n && seen[i] != p) i++;
      if (i == n) seen[n++] = p;
    }
  }
  return n;
}

/* The image as binary PPM bytes, for writing out later. */
static unsigned char *to_ppm(XImage *img, size_t *size) {
  char head[64];
  const int k = snprintf(head, sizeof head, "P6\n%d %d\n255\n", img->width, img->height);
  *size = (size_t)k + (size_t)img->width * (size_t)img->height * 3;
  unsigned char *out = malloc(*size), *o = out + k;
  if (!out) return NULL;
  memcpy(out, head, (size_t)k);
  for (int row = 0; row < img->height; row++)
    for (int col = 0; col < img->width; col++) {
      const unsigned long p = XGetPixel(img, col, row);
      *o++ = (unsigned char)((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
      *o++ = (unsigned char)((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
      *o++ = (unsigned char)((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
    }
  return out;
}

/* Value in kB of `key` in a /proc file such as status or smaps_rollup; 0 when absent. */
static long proc_kb(int pid, const char *file, const char *key) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/%s", pid, file);
  FILE *f = fopen(path, "r");
  long kb = 0;
  size_t k = strlen(key);
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, key, k) == 0 && line[k] == ':') {
      kb = strtol(line + k + 1, NULL, 10);
      break;
    }
  if (f) fclose(f);
  return kb;
}

static int parent_of(int pid, char *comm, size_t comm_size) {
  char path[64], buf[512];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  char *open = strchr(buf, '('), *close = strrchr(buf, ')');
  if (!open || !close) return -1;
  snprintf(comm, comm_size, "%.*s", (int)(close - open - 1), open + 1);
  int ppid = -1;
  char state;
  sscanf(close + 1, " %c %d", &state, &ppid);
  return ppid;
}

/* All descendants of `pid`, found by walking parent links in /proc. */
static int descendants(int pid, int *out, char names[][32], int max) {
  int pids[4096], ppids[4096], n = 0;
  static char comms[4096][32];
  DIR *dir = opendir("/proc");
  struct dirent *e;
  while (dir && (e = readdir(dir)) && n < 4096) {
    if (!isdigit((unsigned char)e->d_name[0])) continue;
    int p = atoi(e->d_name);
    int pp = parent_of(p, comms[n], sizeof comms[n]);
    if (pp < 0) continue;
    pids[n] = p;
    ppids[n++] = pp;
  }
  if (dir) closedir(dir);
  int count = 0;
  /* Breadth first over the found set; `out` doubles as the queue. */
  for (int i = 0; i < n && count < max; i++)
    if (ppids[i] == pid) {
      out[count] = pids[i];
      snprintf(names[count++], 32, "%.31s", comms[i]);
    }
  for (int q = 0; q < count; q++)
    for (int i = 0; i < n && count < max; i++)
      if (ppids[i] == out[q]) {
        out[count] = pids[i];
        snprintf(names[count++], 32, "%.31s", comms[i]);
      }
  return count;
}

static int alive(int pid) {
  return kill(pid, 0) == 0 || errno != ESRCH;
}

static void stop(pid_t child, const int *kids, int nkids) {
  kill(-child, SIGTERM);
  int status;
  double deadline = now_ms() + 3000;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (now_ms() > deadline) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    sleep_until(now_ms() + 20);
  }
  /* Web and network processes leave when their parent is gone; the stragglers are told to. */
  deadline = now_ms() + 3000;
  for (int i = 0; i < nkids; i++) {
    while (alive(kids[i]) && now_ms() < deadline) sleep_until(now_ms() + 20);
    if (alive(kids[i])) kill(kids[i], SIGKILL);
  }
}


/* A small copy of a frame, when it changed. */
typedef struct {
  double at;
  int w, h;
  uint32_t *px;
} Thumb;

static Thumb make_thumb(XImage *img, double at) {
  Thumb t = {.at = at, .w = (img->width + THUMB_STEP - 1) / THUMB_STEP, .h = (img->height + THUMB_STEP - 1) / THUMB_STEP};
  t.px = malloc((size_t)t.w * (size_t)t.h * sizeof *t.px);
  for (int y = 0; y < t.h; y++)
    for (int x = 0; x < t.w; x++) t.px[y * t.w + x] = (uint32_t)(XGetPixel(img, x * THUMB_STEP, y * THUMB_STEP) & 0xffffffu);
  return t;
}

/* Whether two frames look the same: at most SAME_PERMILLE of the pixels differ. */
static int same_look(const Thumb *a, const Thumb *b) {
  if (a->w != b->w || a->h != b->h) return 0;
  const long n = (long)a->w * a->h;
  long differ = 0;
  for (long i = 0; i < n; i++) differ += a->px[i] != b->px[i];
  return differ * 1000 <= n * SAME_PERMILLE;
}

/* The one colour of a flat frame, or -1. */
static long flat_colour(const Thumb *t) {
  const long n = (long)t->w * t->h;
  for (long i = 1; i < n; i++)
    if (t->px[i] != t->px[0]) return -1;
  return n ? (long)t->px[0] : -1;
}

static void usage(const char *self) {
  fprintf(stderr,
          "usage: %s [-i interval_ms] [-s settle_ms] [-S stable_ms] [-t timeout_ms] [-g rrggbb] [-o frame.ppm] [-v] "
          "-- program args...\n",
          self);
  exit(2);
}

int main(int argc, char **argv) {
  double interval = 10, settle = 1000, stable = 1500, timeout = 30000;
  unsigned long grey = 0xf6f5f4;
  const char *frame_path = NULL;
  int opt;
  while ((opt = getopt(argc, argv, "+i:s:S:t:g:o:v")) != -1) {
    switch (opt) {
      case 'i': interval = atof(optarg); break;
      case 's': settle = atof(optarg); break;
      case 'S': stable = atof(optarg); break;
      case 't': timeout = atof(optarg); break;
      case 'g': grey = strtoul(optarg, NULL, 16); break;
      case 'o': frame_path = optarg; break;
      case 'v': verbose = 1; break;
      default: usage(argv[0]);
    }
  }
  if (optind >= argc || interval <= 0) usage(argv[0]);

  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "paint_probe: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
    return 2;
  }
  XSetErrorHandler(ignore_x_error);
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);

  fflush(NULL);
  const double t0 = now_ms();
  pid_t child = fork();
  if (child < 0) return perror("fork"), 2;
  if (child == 0) {
    setpgid(0, 0); /* one group, so stopping it reaches what it started */
    execvp(argv[optind], argv + optind);
    perror(argv[optind]);
    _exit(127);
  }
  setpgid(child, child);

  Window win = 0;
  double window_ms = -1, candidate_ms = -1, paint_ms = -1, non_grey_ms = -1, changed_ms = -1;
  Grab grab = {.use_shm = XShmQueryExtension(d)};
  static Thumb frames[MAX_FRAMES];
  int nframes = 0;
  unsigned char *frame = NULL;
  size_t frame_size = 0;
  for (double tick = t0 + interval;; tick += interval) {
    sleep_until(tick);
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
      fprintf(stderr, "paint_probe: %s exited before showing a page (status %d)\n", argv[optind], status);
      return 1;
    }
    if (now_ms() - t0 > timeout) {
      fprintf(stderr, "paint_probe: the page did not settle within %.0f ms (first paint %.0f ms)\n", timeout, paint_ms);
      stop(child, NULL, 0);
      return 1;
    }
    const double at = now_ms() - t0;
    if (!win) {
      long area = 0;
      find_window(d, DefaultRootWindow(d), pid_atom, child, &win, &area);
      if (!win) continue;
      if (window_ms < 0) window_ms = at;
    }
    if (!grab_window(d, win, &grab)) {
      win = 0; /* unmapped or replaced: look again next time */
      continue;
    }
    const int colours = count_colours(grab.img, MIN_COLOURS);
    if (verbose)
      fprintf(stderr, "paint_probe: %8.1f ms colours=%d first=%06lx (sample took %.1f ms)\n", at, colours,
              XGetPixel(grab.img, 0, 0) & 0xffffffu, now_ms() - t0 - at);
    if (paint_ms < 0) {
      if (colours >= MIN_COLOURS && candidate_ms >= 0)
        paint_ms = candidate_ms;
      else
        candidate_ms = colours >= MIN_COLOURS ? at : -1;
    }
    Thumb t = make_thumb(grab.img, at);
    const long flat = flat_colour(&t);
    if (non_grey_ms < 0 && flat != (long)grey && flat != 0) non_grey_ms = at; /* black: nothing drawn yet */
    if (nframes == 0 || !same_look(&frames[nframes - 1], &t)) {
      if (nframes == MAX_FRAMES) {
        fprintf(stderr, "paint_probe: more than %d different frames\n", MAX_FRAMES);
        stop(child, NULL, 0);
        return 1;
      }
      frames[nframes++] = t;
      changed_ms = at;
      if (frame_path) {
        free(frame);
        frame = to_ppm(grab.img, &frame_size); /* the last new frame is the settled page */
      }
    } else {
      free(t.px);
    }
    /* Settled: no change for `stable` since the page began to be drawn. */
    if (paint_ms >= 0 && at - (changed_ms > paint_ms ? changed_ms : paint_ms) >= stable) break;
  }
  grab_release(d, &grab);

  /* The earliest drawn frame that already looked like the settled one; the flat frames before it.
   * A flat frame never counts: a nearly white page is within the tolerance of a white window. */
  const Thumb *settled = &frames[nframes - 1];
  double page_ms = settled->at;
  for (int i = 0; i < nframes; i++)
    if (frames[i].at >= paint_ms && same_look(&frames[i], settled)) {
      page_ms = frames[i].at;
      break;
    }
  char flats[512] = "";
  for (int i = 0; i < nframes && frames[i].at < page_ms; i++) {
    const long c = flat_colour(&frames[i]);
    const double until = i + 1 < nframes ? frames[i + 1].at : page_ms;
    if (c >= 0 && strlen(flats) + 24 < sizeof flats)
      snprintf(flats + strlen(flats), sizeof flats - strlen(flats), "%s%06lx:%.0f", *flats ? "," : "", c,
               until - frames[i].at);
  }

  sleep_until(t0 + page_ms + settle);
  int kids[MAX_PROCS];
  static char names[MAX_PROCS][32];
  const int nkids = descendants(child, kids, names, MAX_PROCS);
  long host_rss = proc_kb(child, "status", "VmRSS"), child_rss = 0;
  long pss = proc_kb(child, "smaps_rollup", "Pss");
  char list[2048] = "";
  for (int i = 0; i < nkids; i++) {
    child_rss += proc_kb(kids[i], "status", "VmRSS");
    pss += proc_kb(kids[i], "smaps_rollup", "Pss");
    if (strlen(list) + strlen(names[i]) + 2 < sizeof list) {
      if (i) strcat(list, ",");
      strcat(list, names[i]);
    }
  }
  printf("window_ms=%.1f non_grey_ms=%.1f first_paint_ms=%.1f first_page_ms=%.1f flats=%s host_rss_kb=%ld "
         "child_rss_kb=%ld total_rss_kb=%ld total_pss_kb=%ld children=%d child_names=%s\n",
         window_ms, non_grey_ms, paint_ms, page_ms, *flats ? flats : "-", host_rss, child_rss, host_rss + child_rss,
         pss, nkids, nkids ? list : "-");
  fflush(stdout);
  stop(child, kids, nkids);
  FILE *f = frame ? fopen(frame_path, "wb") : NULL;
  if (f) {
    fwrite(frame, 1, frame_size, f);
    fclose(f);
  }
  free(frame);
  for (int i = 0; i < nframes; i++) free(frames[i].px);
  XCloseDisplay(d);
  return 0;
}

/* Real key presses and the pixels they bring, as the X server sees them:
 *   xkeys WINDOW X Y W H KEYS SPACING_MS
 * gives WINDOW the keyboard, presses KEYS keys through XTEST ("a", a space
 * every sixth) and watches X Damage on the window. SPACING_MS 0 presses the
 * next key once the previous one's pixels reached the rectangle X Y W H and
 * the window has been still for a moment; otherwise one key every
 * SPACING_MS. Prints, in epoch milliseconds:
 *   press T          a key went down (and up)
 *   damage T X Y W H a damaged rectangle; "in" after it when it meets the watched one
 * then "end". */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

typedef struct {
  Display *dpy;
  int damage_base;
  XRectangle watched;
} Watch;

static int meets(const XRectangle *a, const XRectangle *b) {
  return a->x < b->x + b->width && b->x < a->x + a->width && a->y < b->y + b->height && b->y < a->y + a->height;
}

/* Handles the events waiting or arriving within `wait_ms`; returns how many
 * damaged rectangles met the watched one, and in *any how many damages came. */
static int pump(Watch *w, double wait_ms, int *any) {
  int hits = 0;
  double until = now_ms() + wait_ms;
  for (;;) {
    while (XPending(w->dpy)) {
      XEvent ev;
      XNextEvent(w->dpy, &ev);
      if (ev.type != w->damage_base + XDamageNotify) continue;
      XDamageNotifyEvent *d = (XDamageNotifyEvent *)&ev;
      double t = now_ms();
      if (any) (*any)++;
      int in = meets(&d->area, &w->watched);
      printf("damage %.3f %d %d %d %d%s\n", t, d->area.x, d->area.y, d->area.width, d->area.height, in ? " in" : "");
      hits += in;
    }
    double left = until - now_ms();
    if (left <= 0) return hits;
    struct pollfd p = {ConnectionNumber(w->dpy), POLLIN, 0};
    poll(&p, 1, (int)(left + 0.999));
  }
}

static void press(Display *dpy, KeyCode code) {
  XTestFakeKeyEvent(dpy, code, True, 0);
  XTestFakeKeyEvent(dpy, code, False, 0);
  XFlush(dpy);
  printf("press %.3f\n", now_ms());
}

int main(int argc, char **argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: xkeys WINDOW X Y W H KEYS SPACING_MS\n");
    return 2;
  }
  Window win = strtoul(argv[1], NULL, 0);
  Watch w = {XOpenDisplay(NULL), 0, {atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5])}};
  int keys = atoi(argv[6]);
  double spacing = atof(argv[7]);
  if (!w.dpy) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  int err, ev, maj, min;
  if (!XDamageQueryExtension(w.dpy, &w.damage_base, &err) || !XTestQueryExtension(w.dpy, &ev, &err, &maj, &min)) {
    fprintf(stderr, "the server lacks XDamage or XTEST\n");
    return 1;
  }
  XDamageCreate(w.dpy, win, XDamageReportRawRectangles);
  XRaiseWindow(w.dpy, win);
  XSetInputFocus(w.dpy, win, RevertToParent, CurrentTime);
  XSync(w.dpy, False);
  pump(&w, 300, NULL); /* what was under way settles */
  KeyCode letter = XKeysymToKeycode(w.dpy, XK_a), space = XKeysymToKeycode(w.dpy, XK_space);
  double next = now_ms();
  for (int k = 0; k < keys; k++) {
    if (spacing > 0) {
      double left = next - now_ms();
      if (left > 0) pump(&w, left, NULL);
      next += spacing;
      press(w.dpy, k % 6 == 5 ? space : letter);
    } else {
      press(w.dpy, k % 6 == 5 ? space : letter);
      double start = now_ms();
      /* Its pixels first (a second at most), then stillness: 150 ms with no damage at all. */
      for (int got = 0; !got && now_ms() - start < 1000;) got = pump(&w, 5, NULL);
      for (int quiet = 0; !quiet && now_ms() - start < 3000;) {
        int any = 0;
        pump(&w, 150, &any);
        quiet = any == 0;
      }
    }
    fflush(stdout);
  }
  pump(&w, 1500, NULL);
  printf("end\n");
  XCloseDisplay(w.dpy);
  return 0;
}

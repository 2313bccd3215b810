/* Preloaded into the peer program: counts its buffer swaps (its frames: XScreenSaver 6 draws
   through EGL, older ones through GLX) and keeps the count in the file named by LV_SWAP_FILE.
   Built by cpu-against-glslideshow.sh. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*GlxSwapFn)(void *display, unsigned long drawable);
typedef unsigned (*EglSwapFn)(void *display, void *surface);

static void CountFrame(void) {
  static unsigned long frames = 0;
  static int fd = -2;
  ++frames;
  if (fd == -2) {
    const char *path = getenv("LV_SWAP_FILE");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }
  if (fd >= 0) {
    char text[32];
    const int n = snprintf(text, sizeof text, "%20lu\n", frames);
    if (n > 0) (void)pwrite(fd, text, (size_t)n, 0);
  }
}

void glXSwapBuffers(void *display, unsigned long drawable) {
  static GlxSwapFn real = 0;
  if (!real) real = (GlxSwapFn)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (real) real(display, drawable);
  CountFrame();
}

unsigned eglSwapBuffers(void *display, void *surface) {
  static EglSwapFn real = 0;
  if (!real) real = (EglSwapFn)dlsym(RTLD_NEXT, "eglSwapBuffers");
  const unsigned ok = real ? real(display, surface) : 0;
  CountFrame();
  return ok;
}

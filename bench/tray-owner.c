/* A bare system-tray owner for a private X server: it takes the tray selection of screen 0 and
 * announces itself, so programs there see a tray. The icons that ask to dock are not shown; each
 * request is printed as "dock PID" (the _NET_WM_PID of the icon's window, 0 when it has none),
 * so a test can tell whose icon came. Runs until killed; its window goes with it, which ends
 * the tray for the programs watching it.
 *   cc bench/tray-owner.c -lX11 -o tray-owner && ./tray-owner */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

static long windowPid(Display* d, Window w, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = NULL;
    long pid = 0;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = (long)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

/* An icon may be gone before its request is read: that is no reason to end the tray. */
static int ignoreErrors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0;
}

int main(void)
{
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "tray-owner: no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const Window w = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    XSetSelectionOwner(d, selection, w, CurrentTime);
    if (XGetSelectionOwner(d, selection) != w) {
        fprintf(stderr, "tray-owner: another tray holds the selection\n");
        return 1;
    }
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = root;
    e.xclient.message_type = XInternAtom(d, "MANAGER", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = (long)selection;
    e.xclient.data.l[2] = (long)w;
    XSendEvent(d, root, False, StructureNotifyMask, &e);
    XFlush(d);
    for (;;) {
        XNextEvent(d, &e);
        /* SYSTEM_TRAY_REQUEST_DOCK is opcode 0; the icon's window is the third value. */
        if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0) {
            printf("dock %ld\n", windowPid(d, (Window)e.xclient.data.l[2], pidAtom));
            fflush(stdout);
        }
    }
}

#include "XErrors.h"

#include "MultiLog.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <cstdio>

namespace {

// Runs on whichever thread's request failed, with that display locked: it
// only formats and logs (the log has its own lock).
int LogXError(Display* Connection, XErrorEvent* Error)
{
    char Text[96] = "";
    XGetErrorText(Connection, Error->error_code, Text, sizeof Text);
    char Line[256];
    std::snprintf(Line, sizeof Line, "X error %d (%s), request %d.%d, resource 0x%lx, serial %lu: ignored",
                  Error->error_code, Text, Error->request_code, Error->minor_code, Error->resourceid,
                  Error->serial);
    LogWrite(Line);
    return 0;
}

}  // namespace

void KeepXErrorsLogged()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // At the start, and whenever a library had put another handler in.
    if (XSetErrorHandler(&LogXError) != &LogXError)
        LogWrite("X errors are logged and ignored from here on");
}

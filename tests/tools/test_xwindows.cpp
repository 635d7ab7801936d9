// Many stand-ins for "other applications" from one process, for tests and the bench: plain X11
// windows, each with a class hint of its own, driven by commands on standard input.
//
//     test_xwindows COUNT CLASS_PREFIX
//
// makes COUNT windows whose class hints are CLASS_PREFIX0, CLASS_PREFIX1, ... (instance and class
// alike), titled the same, with this process's pid, that never take the focus. Prints "ready"
// once they are mapped. Commands,
// one a line, N the window's number:
//     class N NAME    sets the class hint of window N to NAME
//     iconify N       minimises window N
//     withdraw N      unmaps window N (the window manager lets it go)
//     map N           maps window N again
//     quit            ends (end of input ends too)
// Every command is answered with "ok" once the server has it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void setClass(Display* display, Window window, const std::string& name)
{
    XClassHint hint;
    hint.res_name = const_cast<char*>(name.c_str());
    hint.res_class = const_cast<char*>(name.c_str());
    XSetClassHint(display, window, &hint);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s COUNT CLASS_PREFIX\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::string prefix = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "test_xwindows: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom userTimeAtom = XInternAtom(display, "_NET_WM_USER_TIME", False);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const long pid = long(getpid());

    std::vector<Window> windows;
    for (int i = 0; i < count; ++i) {
        const Window window = XCreateSimpleWindow(display, root, 10 + (i % 20) * 8, 10 + (i % 20) * 8,
                                                  160, 90, 0, 0, 0x303030);
        const std::string name = prefix + std::to_string(i);
        setClass(display, window, name);
        XStoreName(display, window, name.c_str());
        XChangeProperty(display, window, nameAtom, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name.c_str()), int(name.size()));
        XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XTextProperty machine;
        char* hostName = host;
        if (XStringListToTextProperty(&hostName, 1, &machine)) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
        // Never focused on mapping, so that they do not take the keyboard from the tests and
        // windows beside them.
        const long neverFocused = 0;
        XChangeProperty(display, window, userTimeAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&neverFocused), 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(display, window, &hints);
        XMapWindow(display, window);
        windows.push_back(window);
    }
    XSync(display, False);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        int n = -1;
        words >> command >> n;
        if (command == "quit")
            break;
        if (n < 0 || n >= int(windows.size())) {
            std::cout << "error" << std::endl;
            continue;
        }
        const Window window = windows[size_t(n)];
        if (command == "class") {
            std::string name;
            words >> name;
            setClass(display, window, name);
        } else if (command == "iconify") {
            XIconifyWindow(display, window, DefaultScreen(display));
        } else if (command == "withdraw") {
            XWithdrawWindow(display, window, DefaultScreen(display));
        } else if (command == "map") {
            XMapWindow(display, window);
        } else {
            std::cout << "error" << std::endl;
            continue;
        }
        XSync(display, False);
        std::cout << "ok" << std::endl;
    }
    XCloseDisplay(display);
    return 0;
}

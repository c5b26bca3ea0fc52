/*
 * Holds the X11 CLIPBOARD selection on a connection of its own and answers requests for its text.
 * Nothing runs in the background: requests wait on the connection until serve is called, which
 * records each requested target and passes it to answer. A separate helper opens its own
 * connection and counts the windows that carry a given property.
 */
#include "clipboard/clipboard_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>
#include <utility>

namespace zel::test {
namespace {

// Counts the window itself and then, by recursion, everything beneath it. A window adds at most 1,
// since a property name occurs once in its list.
int windowsBelow(Display* display, Window window, Atom wanted) {
    int found = 0;
    int count = 0;
    Atom* properties = XListProperties(display, window, &count);
    for (int i = 0; i < count; ++i)
        found += properties[i] == wanted ? 1 : 0;
    if (properties != nullptr)
        XFree(properties);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned childCount = 0;
    // A zero return means the query failed; the subtree is then left out and the count so far is
    // kept. The child list belongs to the caller and is freed after the recursion has used it.
    if (XQueryTree(display, window, &root, &parent, &children, &childCount) != 0) {
        for (unsigned i = 0; i < childCount; ++i)
            found += windowsBelow(display, children[i], wanted);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

} // namespace

// Throws when no display can be opened. With inParts set, a request for the text is answered with
// an INCR announcement in place of the text itself.
ClipboardOwner::ClipboardOwner(std::string text, std::vector<std::string> types, bool inParts)
    : text(std::move(text)), inParts(inParts) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
        throw std::runtime_error("no X server for the clipboard owner");
    // Never mapped, so it does not appear on screen; it exists to own the selection and receive
    // requests.
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    targets = XInternAtom(display, "TARGETS", False);
    incremental = XInternAtom(display, "INCR", False);
    for (const std::string& type : types)
        typeAtoms.push_back(XInternAtom(display, type.c_str(), False));
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    // Waits until the server has handled the claim, so other connections see the new owner as soon
    // as the constructor returns.
    XSync(display, False);
}

// The window goes first, while the connection is still open. The server drops a selection whose
// owner window is destroyed, leaving the clipboard without an owner.
ClipboardOwner::~ClipboardOwner() {
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

bool ClipboardOwner::owns() const {
    // Asks the server instead of keeping a flag, because another client may take the selection at
    // any time.
    return XGetSelectionOwner(display, clipboard) == window;
}

void ClipboardOwner::serve() {
    // Brings in requests the server has already sent, so that XPending can see them. The loop ends
    // when the queue is empty and does not wait for later requests, so a caller expecting one has
    // to call again.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Other events, such as the notice that ownership was lost, are taken off the queue and
        // dropped.
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        char* name = XGetAtomName(display, request.target);
        asked.emplace_back(name != nullptr ? name : "");
        XFree(name);
        answer(request.requestor, request.selection, request.target, request.property, request.time);
    }
    // Gets the answers to the server before returning; otherwise they could sit in the output
    // buffer.
    XSync(display, False);
}

void ClipboardOwner::answer(unsigned long requestor, unsigned long selection, unsigned long target,
                            unsigned long property, unsigned long time) {
    // Requests from old clients name no property; the target stands in for it then.
    const Atom into = property != None ? property : target;
    // Stays None for a target that is not offered, which tells the requestor that the conversion
    // was refused.
    Atom reported = None;
    if (target == targets) {
        // The reply to TARGETS lists TARGETS itself and then the offered types. Xlib takes 32-bit
        // format data as an array of long, even where long has 64 bits, which is why Atoms can be
        // passed directly.
        std::vector<Atom> list{targets};
        list.insert(list.end(), typeAtoms.begin(), typeAtoms.end());
        XChangeProperty(display, requestor, into, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        reported = into;
    } else {
        for (const Atom type : typeAtoms) {
            if (type != target)
                continue;
            if (inParts) {
                // A long for the same reason as above: the property has the type INCR and holds
                // the byte count of the text.
                const long size = static_cast<long>(text.size());
                XChangeProperty(display, requestor, into, incremental, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
            } else {
                // Sent with its explicit length, so the text may contain zero bytes.
                XChangeProperty(display, requestor, into, target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
            }
            reported = into;
        }
    }
    // Sent only after the property is written, because the requestor reads the property when this
    // notice arrives. It repeats the request's selection, target and time so the requestor can
    // match it.
    XEvent note{};
    note.xselection.type = SelectionNotify;
    note.xselection.display = display;
    note.xselection.requestor = requestor;
    note.xselection.selection = selection;
    note.xselection.target = target;
    note.xselection.property = reported;
    note.xselection.time = time;
    XSendEvent(display, requestor, False, NoEventMask, &note);
}

// Searches from the root window down, on a separate connection that needs no ClipboardOwner.
// Returns -1 without a server, which keeps that case apart from 0 for no such window.
int windowsWithProperty(const char* name) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return -1;
    const int found = windowsBelow(display, DefaultRootWindow(display), XInternAtom(display, name, False));
    XCloseDisplay(display);
    return found;
}

} // namespace zel::test

// xim_stub NAME: a small X input method server for tests, reached by XMODIFIERS=@im=NAME.
// It speaks the X transport of the XIM protocol (version 0.0: client messages, a property
// for long ones) and answers what Xlib's client asks to open a method and make input
// contexts. It composes nothing of its own: a line on standard input does it for the
// context in focus, "preedit TEXT" (shows TEXT as the composition through the preedit
// callbacks), "done" (ends the composition) and "commit TEXT" (commits TEXT). It prints
// "ready" once it owns its selection and "focus" when a context takes the focus.
// Little-endian clients only. Runs until standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

Display* g_display = nullptr;
Window g_window = 0;  // the selection owner and our end of every connection
Atom g_server, g_locales, g_transport, g_connect, g_protocol, g_moredata;
int g_propertyCount = 0;

struct Client {
  Window window = 0;            // the client's end
  Window ours = 0;              // our end of this connection
  std::vector<uint8_t> partial;  // _XIM_MOREDATA so far
};
std::map<Window, Client> g_clients;  // by our end's window
Window g_focusClient = 0;
uint16_t g_focusIm = 0, g_focusIc = 0;
bool g_preediting = false;

// Little-endian packing.
struct Out {
  std::vector<uint8_t> b;
  void u8(unsigned v) { b.push_back(uint8_t(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void bytes(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  void pad() {
    while (b.size() % 4) u8(0);
  }
};
unsigned U16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

void Send(Window to, uint8_t major, uint8_t minor, const Out& body) {
  Out packet;
  packet.u8(major), packet.u8(minor), packet.u16(unsigned(body.b.size() / 4));
  packet.bytes(body.b.data(), body.b.size());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = g_protocol;
  if (packet.b.size() <= 20) {
    event.xclient.format = 8;
    std::memcpy(event.xclient.data.b, packet.b.data(), packet.b.size());
  } else {
    const std::string name = "_XIM_STUB_" + std::to_string(g_propertyCount++ % 32);
    const Atom property = XInternAtom(g_display, name.c_str(), False);
    XChangeProperty(g_display, to, property, XA_STRING, 8, PropModeAppend, packet.b.data(), int(packet.b.size()));
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(packet.b.size());
    event.xclient.data.l[1] = long(property);
  }
  XSendEvent(g_display, to, False, NoEventMask, &event);
  XFlush(g_display);
}

// An attribute list entry: id, type, name.
void Attribute(Out& out, unsigned id, unsigned type, const char* name) {
  const size_t n = std::strlen(name);
  out.u16(id), out.u16(type), out.u16(unsigned(n));
  out.bytes(name, n);
  for (size_t k = n; (2 + k) % 4; ++k) out.u8(0);
}

// Text as the method's encoding (COMPOUND_TEXT, the one negotiated).
std::vector<uint8_t> CompoundText(const std::string& utf8) {
  XTextProperty property{};
  char* list[] = {const_cast<char*>(utf8.c_str())};
  std::vector<uint8_t> text;
  if (Xutf8TextListToTextProperty(g_display, list, 1, XCompoundTextStyle, &property) >= Success && property.value) {
    text.assign(property.value, property.value + property.nitems);
    XFree(property.value);
  }
  return text;
}

enum : unsigned {
  kImQueryInputStyle = 0,
  kIcInputStyle = 0, kIcClientWindow, kIcFocusWindow, kIcFilterEvents, kIcPreedit, kIcStatus, kIcFontSet,
  kIcArea, kIcAreaNeeded, kIcColormap, kIcStdColormap, kIcForeground, kIcBackground, kIcBackgroundPixmap,
  kIcSpotLocation, kIcLineSpace, kIcSeparator,
};

void Handle(Client& client, const uint8_t* p, size_t size) {
  if (size < 4) return;
  const unsigned major = p[0];
  const uint8_t* d = p + 4;
  if (std::getenv("XIM_STUB_TRACE")) std::fprintf(stderr, "xim_stub: request %u of %zu bytes\n", major, size);
  const Window to = client.window;
  Out out;
  switch (major) {
    case 1:  // CONNECT
      out.u16(1), out.u16(0);
      Send(to, 2, 0, out);
      break;
    case 3:  // DISCONNECT
      Send(to, 4, 0, out);
      break;
    case 30: {  // OPEN
      Out im, ic;
      Attribute(im, kImQueryInputStyle, 10, "queryInputStyle");
      const struct {
        unsigned id, type;
        const char* name;
      } icAttributes[] = {{kIcInputStyle, 3, "inputStyle"}, {kIcClientWindow, 5, "clientWindow"},
                          {kIcFocusWindow, 5, "focusWindow"}, {kIcFilterEvents, 3, "filterEvents"},
                          {kIcPreedit, 0x7fff, "preeditAttributes"}, {kIcStatus, 0x7fff, "statusAttributes"},
                          {kIcFontSet, 13, "fontSet"}, {kIcArea, 11, "area"}, {kIcAreaNeeded, 11, "areaNeeded"},
                          {kIcColormap, 3, "colorMap"}, {kIcStdColormap, 3, "stdColorMap"},
                          {kIcForeground, 3, "foreground"}, {kIcBackground, 3, "background"},
                          {kIcBackgroundPixmap, 3, "backgroundPixmap"}, {kIcSpotLocation, 12, "spotLocation"},
                          {kIcLineSpace, 3, "lineSpace"}, {kIcSeparator, 0, "separatorofNestedList"}};
      for (const auto& a : icAttributes) Attribute(ic, a.id, a.type, a.name);
      out.u16(1);  // the method's id
      out.u16(unsigned(im.b.size()));
      out.bytes(im.b.data(), im.b.size());
      out.u16(unsigned(ic.b.size())), out.u16(0);
      out.bytes(ic.b.data(), ic.b.size());
      Send(to, 31, 0, out);
      break;
    }
    case 32:  // CLOSE
      out.u16(U16(d)), out.u16(0);
      Send(to, 33, 0, out);
      break;
    case 38:  // ENCODING_NEGOTIATION: the first offered (COMPOUND_TEXT)
      out.u16(U16(d)), out.u16(0), out.u16(0), out.u16(0);
      Send(to, 39, 0, out);
      break;
    case 40:  // QUERY_EXTENSION: none
      out.u16(U16(d)), out.u16(0);
      Send(to, 41, 0, out);
      break;
    case 42:  // SET_IM_VALUES
      out.u16(U16(d)), out.u16(0);
      Send(to, 43, 0, out);
      break;
    case 44: {  // GET_IM_VALUES: the input styles
      Out values;
      values.u16(kImQueryInputStyle);
      const uint32_t styles[] = {XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditNothing | XIMStatusNothing,
                                 XIMPreeditNone | XIMStatusNone};
      values.u16(4 + 4 * 3);
      values.u16(3), values.u16(0);
      for (uint32_t s : styles) values.u32(s);
      out.u16(U16(d)), out.u16(unsigned(values.b.size()));
      out.bytes(values.b.data(), values.b.size());
      Send(to, 45, 0, out);
      break;
    }
    case 50: {  // CREATE_IC: one context per connection is all a test needs
      out.u16(U16(d)), out.u16(1);
      Send(to, 51, 0, out);
      break;
    }
    case 52:  // DESTROY_IC
      out.u16(U16(d)), out.u16(U16(d + 2));
      Send(to, 53, 0, out);
      break;
    case 54:  // SET_IC_VALUES
      out.u16(U16(d)), out.u16(U16(d + 2));
      Send(to, 55, 0, out);
      break;
    case 56: {  // GET_IC_VALUES: the events we filter (none) for every id asked
      const unsigned bytes = U16(d + 4);
      Out values;
      for (unsigned i = 0; i + 1 < bytes && 6 + i + 1 < size - 4; i += 2) {
        values.u16(U16(d + 6 + i)), values.u16(4), values.u32(0);
      }
      out.u16(U16(d)), out.u16(U16(d + 2)), out.u16(unsigned(values.b.size())), out.u16(0);
      out.bytes(values.b.data(), values.b.size());
      Send(to, 57, 0, out);
      break;
    }
    case 58:  // SET_IC_FOCUS
      g_focusClient = to;
      g_focusIm = uint16_t(U16(d));
      g_focusIc = uint16_t(U16(d + 2));
      std::printf("focus\n");
      std::fflush(stdout);
      break;
    case 61:  // SYNC
      out.u16(U16(d)), out.u16(U16(d + 2));
      Send(to, 62, 0, out);
      break;
    default: break;  // replies of the client's (preedit start, sync) and the rest
  }
}

void ClientMessageIn(const XClientMessageEvent& event) {
  if (event.message_type == g_connect) {
    // A new connection: the client's window, answered with a window of ours for it
    // alone (client messages do not say who sent them), version 0.0.
    const Window ours = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    Client& client = g_clients[ours];
    client.window = Window(event.data.l[0]);
    client.ours = ours;
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.window = client.window;
    reply.xclient.message_type = g_connect;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(ours);
    XSendEvent(g_display, client.window, False, NoEventMask, &reply);
    XFlush(g_display);
    return;
  }
  if (event.message_type != g_protocol && event.message_type != g_moredata) return;
  auto found = g_clients.find(event.window);
  if (found == g_clients.end()) return;
  Client& client = found->second;
  if (event.format == 8) {
    client.partial.insert(client.partial.end(), event.data.b, event.data.b + 20);
    if (event.message_type == g_moredata) return;
  } else {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(g_display, client.ours, Atom(event.data.l[1]), 0, (event.data.l[0] + 3) / 4, True,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) client.partial.insert(client.partial.end(), data, data + count);
    if (data) XFree(data);
  }
  std::vector<uint8_t> all;
  all.swap(client.partial);
  // Several packets may share one transfer.
  for (size_t at = 0; at + 4 <= all.size();) {
    const size_t length = 4 + 4 * size_t(U16(&all[at + 2]));
    if (all[at] == 0) break;  // padding
    if (at + length > all.size()) break;
    Handle(client, &all[at], length);
    at += length;
  }
}

void SelectionRequestIn(const XSelectionRequestEvent& request) {
  XSelectionEvent answer{};
  answer.type = SelectionNotify;
  answer.requestor = request.requestor;
  answer.selection = request.selection;
  answer.target = request.target;
  answer.time = request.time;
  answer.property = None;
  const char* text = nullptr;
  if (request.target == g_locales) text = "@locale=C,POSIX,C.UTF-8,C.utf8,en_US.UTF-8,en_US.utf8,zh_CN.UTF-8,zh_CN.utf8";
  if (request.target == g_transport) text = "@transport=X/";
  if (text) {
    XChangeProperty(g_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
    answer.property = request.property;
  }
  XSendEvent(g_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
  XFlush(g_display);
}

void Command(const std::string& line) {
  if (!g_focusClient) return;
  Out out;
  out.u16(g_focusIm), out.u16(g_focusIc);
  if (line.rfind("preedit ", 0) == 0) {
    if (!g_preediting) {
      Send(g_focusClient, 73, 0, out);  // PREEDIT_START
      g_preediting = true;
    }
    const std::vector<uint8_t> text = CompoundText(line.substr(8));
    const std::string utf8 = line.substr(8);
    int32_t characters = 0;
    for (unsigned char c : utf8) characters += (c & 0xC0) != 0x80;
    out.u32(uint32_t(characters));  // caret at the end
    out.u32(0);                     // change from the start
    out.u32(0x7FFFFFFF);            // of everything there was
    out.u32(2);                     // no feedback list
    out.u16(unsigned(text.size()));
    out.bytes(text.data(), text.size());
    size_t n = text.size();
    while ((2 + n) % 4) out.u8(0), ++n;
    out.u16(0), out.u16(0);
    Send(g_focusClient, 75, 0, out);
  } else if (line == "done") {
    Send(g_focusClient, 78, 0, out);  // PREEDIT_DONE
    g_preediting = false;
  } else if (line.rfind("commit ", 0) == 0) {
    const std::vector<uint8_t> text = CompoundText(line.substr(7));
    out.u16(2);  // XLookupChars, not synchronous
    out.u16(unsigned(text.size()));
    out.bytes(text.data(), text.size());
    out.pad();
    Send(g_focusClient, 63, 0, out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  g_display = XOpenDisplay(nullptr);
  if (!g_display) return 1;
  const Window root = DefaultRootWindow(g_display);
  g_window = XCreateSimpleWindow(g_display, root, 0, 0, 1, 1, 0, 0, 0);
  g_server = XInternAtom(g_display, ("@server=" + std::string(argv[1])).c_str(), False);
  g_locales = XInternAtom(g_display, "LOCALES", False);
  g_transport = XInternAtom(g_display, "TRANSPORT", False);
  g_connect = XInternAtom(g_display, "_XIM_XCONNECT", False);
  g_protocol = XInternAtom(g_display, "_XIM_PROTOCOL", False);
  g_moredata = XInternAtom(g_display, "_XIM_MOREDATA", False);
  XSetSelectionOwner(g_display, g_server, g_window, CurrentTime);
  // Listed among the servers on the root, where clients look.
  XChangeProperty(g_display, root, XInternAtom(g_display, "XIM_SERVERS", False), XA_ATOM, 32, PropModePrepend,
                  reinterpret_cast<unsigned char*>(&g_server), 1);
  XSync(g_display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  std::string pending;
  while (true) {
    while (XPending(g_display)) {
      XEvent event;
      XNextEvent(g_display, &event);
      if (event.type == ClientMessage) ClientMessageIn(event.xclient);
      if (event.type == SelectionRequest) SelectionRequestIn(event.xselectionrequest);
    }
    pollfd fds[2] = {{ConnectionNumber(g_display), POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) break;
    if (fds[1].revents) {
      char buffer[512];
      const ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, size_t(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        Command(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  }
  XCloseDisplay(g_display);
  return 0;
}

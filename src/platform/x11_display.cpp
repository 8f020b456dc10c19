#include "platform/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// How long the start-up probe may wait for a remote X server to answer.
constexpr int connect_timeout_ms = 3000;

// Xlib's default handlers end the program on a protocol error (a refused
// pixmap, say) and print a message when the connection breaks. Neither may
// end a session; the plot simply does not show.
int ignore_protocol_error(Display*, XErrorEvent*) {
    return 0;
}
int quiet_connection_error(Display*) {
    return 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, events, 0};
    return left.count() > 0 && poll(&p, 1, static_cast<int>(left.count())) == 1;
}

// Sends the opening of an X connection on a connected (or connecting)
// socket and waits for any answer until the deadline.
bool answers_setup(int fd, bool connected, std::chrono::steady_clock::time_point deadline) {
    // Byte order "l", protocol 11.0, no authorisation.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!connected && errno == EINPROGRESS && ready(fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t length = sizeof error;
        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    return connected && send(fd, setup, sizeof setup, MSG_NOSIGNAL) == sizeof setup &&
           ready(fd, POLLIN, deadline);
}

// True when a local server, display `number`, answers the opening of an X
// connection within the time limit, on the socket Xlib would use (the
// abstract one first, then the one in /tmp/.X11-unix). A socket that takes
// the connection and never answers would keep Xlib waiting for ever.
bool local_x_server_answers(int number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(connect_timeout_ms);
    for (bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;  // abstract names start with a NUL
        if (path.size() + offset >= sizeof address.sun_path) return true;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                   path.size() + (abstract ? 0 : 1));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;  // Xlib's own affair
        const bool connected =
            connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        if (connected || errno == EINPROGRESS || errno == EAGAIN) {
            const bool answered = answers_setup(fd, connected, deadline);
            close(fd);
            return answered;
        }
        close(fd);
    }
    return false;  // no server listens: Xlib would fail too
}

// True when something at host:port answers the opening of an X connection
// within the time limit. Any answer will do (even a refusal): Xlib then gets
// its own answer at once too.
bool x_server_answers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return false;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(connect_timeout_ms);
    bool answered = false;
    for (addrinfo* a = found; a != nullptr && !answered; a = a->ai_next) {
        int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const bool connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        answered = answers_setup(fd, connected, deadline);
        close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

// A display name is [protocol/][host]:number[.screen]. A remote host that
// does not answer would keep Xlib waiting for minutes, and a local socket
// that takes the connection and never answers for ever: either is tried here
// first, with a time limit.
bool worth_connecting(const std::string& name) {
    std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) return true;
    if (colon == 0) return local_x_server_answers(std::atoi(name.c_str() + 1));
    if (name[colon - 1] == ':') return true;  // DECnet: Xlib's own affair
    std::string host = name.substr(0, colon);
    std::size_t slash = host.find('/');
    if (slash != std::string::npos) {
        std::string protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
        if (protocol != "tcp" && protocol != "inet" && protocol != "inet6") return true;
    }
    if (host.empty() || host == "unix") {
        return local_x_server_answers(std::atoi(name.c_str() + colon + 1));
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    int number = std::atoi(name.c_str() + colon + 1);
    return x_server_answers(host, 6000 + number);
}

class X11Display final : public GraphicsDisplay {
public:
    explicit X11Display(Display* display) : display_(display) {
        XSetIOErrorExitHandler(display_, &X11Display::connection_lost, this);
        delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    }
    ~X11Display() override {
        hide();
        XCloseDisplay(display_);
    }
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // A server that has gone away shows on the connection as an end of
    // input; reading it then runs the connection-lost handler.
    bool available() override {
        if (lost_) return false;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&p, 1, 0) == 1) XPending(display_);
        return !lost_;
    }

    void show(const Raster& raster) override {
        if (lost_ || raster.width <= 0 || raster.height <= 0) return;
        int screen = DefaultScreen(display_);
        int width = 0;
        int height = 0;
        window_size(raster, DisplayWidth(display_, screen), DisplayHeight(display_, screen), width,
                    height);
        if (window_ != 0 && (width != window_width_ || height != window_height_)) hide();
        if (window_ == 0) open_window(width, height);
        paint(raster);
        XFlush(display_);
    }

    void hide() override {
        if (window_ == 0) return;
        if (!lost_) {
            XDestroyWindow(display_, window_);
            // Drop whatever the window manager sent meanwhile (a close
            // request, say): nobody reads events between plots.
            XSync(display_, True);
        }
        window_ = 0;
    }

private:
    static void connection_lost(Display*, void* self) {
        static_cast<X11Display*>(self)->lost_ = true;
    }

    // A 4:3 picture. Its width is a whole multiple of the raster's (two or
    // more) where the screen has room, so that every pixel column is as wide
    // as the next; otherwise it is as large as fits.
    static void window_size(const Raster& raster, int screen_width, int screen_height, int& width,
                            int& height) {
        int room_width = std::max(raster.width, screen_width);
        int room_height = std::max(raster.width * 3 / 4, screen_height - 64);  // panels, title
        int scale = std::min({3, room_width / raster.width, room_height * 4 / 3 / raster.width});
        if (scale >= 2) {
            width = scale * raster.width;
        } else {
            width = std::min(room_width, room_height * 4 / 3);
        }
        height = width * 3 / 4;
    }

    void open_window(int width, int height) {
        int screen = DefaultScreen(display_);
        unsigned long black = BlackPixel(display_, screen);
        int x = std::max(0, (DisplayWidth(display_, screen) - width) / 2);
        int y = std::max(0, (DisplayHeight(display_, screen) - height) / 2);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      0, black, black);
        window_width_ = width;
        window_height_ = height;

        XStoreName(display_, window_, "TAVRIN plot");
        XClassHint class_hint{};
        std::string res_name = "tavrin";
        std::string res_class = "Tavrin";
        class_hint.res_name = res_name.data();
        class_hint.res_class = res_class.data();
        XSetClassHint(display_, window_, &class_hint);
        // The user answers at the terminal: the window does not take the
        // keyboard focus.
        XWMHints wm_hints{};
        wm_hints.flags = InputHint;
        wm_hints.input = False;
        XSetWMHints(display_, window_, &wm_hints);
        XSizeHints size_hints{};
        size_hints.flags = PPosition | PMinSize | PMaxSize;
        size_hints.x = x;
        size_hints.y = y;
        size_hints.min_width = size_hints.max_width = width;
        size_hints.min_height = size_hints.max_height = height;
        XSetWMNormalHints(display_, window_, &size_hints);
        // Closing the window from its title bar asks instead of cutting the
        // connection; the plot still ends with Enter at the terminal.
        XSetWMProtocols(display_, window_, &delete_window_, 1);
        XMapRaised(display_, window_);
    }

    // The picture goes into a server-side pixmap that becomes the window's
    // background: the server repaints exposed parts by itself, so nothing has
    // to answer events while the program waits at the keyboard.
    void paint(const Raster& raster) {
        int screen = DefaultScreen(display_);
        int width = window_width_;
        int height = window_height_;
        int bytes_per_line = (width + 7) / 8;
        std::vector<char> bits(static_cast<std::size_t>(bytes_per_line) * height, 0);
        for (int wy = 0; wy < height; ++wy) {
            int ry = static_cast<int>(static_cast<long long>(wy) * raster.height / height);
            for (int wx = 0; wx < width; ++wx) {
                int rx = static_cast<int>(static_cast<long long>(wx) * raster.width / width);
                if (raster.lit(rx, ry)) {
                    bits[static_cast<std::size_t>(wy) * bytes_per_line + wx / 8] |=
                        static_cast<char>(1 << (wx % 8));
                }
            }
        }
        XImage* image = XCreateImage(display_, DefaultVisual(display_, screen), 1, XYBitmap, 0,
                                     bits.data(), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 8, bytes_per_line);
        if (image == nullptr) return;
        image->byte_order = LSBFirst;
        image->bitmap_bit_order = LSBFirst;
        Pixmap pixmap = XCreatePixmap(display_, window_, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height),
                                      static_cast<unsigned>(DefaultDepth(display_, screen)));
        GC gc = XCreateGC(display_, pixmap, 0, nullptr);
        XSetForeground(display_, gc, WhitePixel(display_, screen));
        XSetBackground(display_, gc, BlackPixel(display_, screen));
        XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        XFreeGC(display_, gc);
        image->data = nullptr;  // the bits belong to the vector
        XDestroyImage(image);
        XSetWindowBackgroundPixmap(display_, window_, pixmap);
        XFreePixmap(display_, pixmap);  // the window keeps it as its background
        XClearWindow(display_, window_);
    }

    Display* display_;
    Atom delete_window_ = 0;
    Window window_ = 0;
    int window_width_ = 0;
    int window_height_ = 0;
    bool lost_ = false;
};

}  // namespace

std::unique_ptr<GraphicsDisplay> open_x11_display() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    if (!worth_connecting(name)) return nullptr;
    XSetErrorHandler(&ignore_protocol_error);
    XSetIOErrorHandler(&quiet_connection_error);
    Display* display = XOpenDisplay(name);
    if (display == nullptr) return nullptr;
    return std::make_unique<X11Display>(display);
}

}  // namespace tavrin

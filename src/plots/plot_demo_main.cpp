// tavrin_plot_demo: a test program that shows one LOWESS-style plot of fixed
// data on the host's display and waits for Enter, as a procedure's plot
// would. tests/x11_smoke.sh runs it under a virtual X server.
//
//   tavrin_plot_demo           the plot (HIRES)
//   tavrin_plot_demo --cga     the plot in the 640 x 200 mode
//   tavrin_plot_demo --probe   only the start-up probe: exit status 0 when
//                              graphics are available, 1 when not
#include <cmath>
#include <string_view>
#include <vector>

#include "output/layout.h"
#include "output/screen.h"
#include "platform/host_display.h"
#include "platform/posix_platform.h"
#include "plots/graphics.h"
#include "plots/graphics_plots.h"

int main(int argc, char** argv) {
    using namespace tavrin;
    std::string_view option = argc > 1 ? argv[1] : "";
    std::unique_ptr<GraphicsDisplay> display = make_host_display();
    bool available = probe_graphics(*display);
    if (option == "--probe") return available ? 0 : 1;

    std::unique_ptr<Console> console = make_posix_console();
    Screen screen(*console);
    if (!available) {
        screen.write(Layout("(' No graphics display.')"));
        screen.finish();
        return 1;
    }
    // A smooth curve and points scattered about it.
    constexpr int n = 40;
    std::vector<double> x(n), fitted(n), observed(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i + 1;
        fitted[i] = 10.0 + 5.0 * std::sin((i + 1) / 6.0);
        observed[i] = fitted[i] + ((i * 37) % 11 - 5) / 3.0;
    }
    GraphicsContext context{
        *display, screen, option == "--cga" ? GraphicsResolution::cga : GraphicsResolution::hires};
    plot_fit_graphics(context, observed.data(), fitted.data(), x.data(), n, 0.5, "       X    ",
                      "       Y    ", 2, fit_graphics_lowess);
    screen.finish();
    return 0;
}

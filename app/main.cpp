// brenik-setup: the desktop program for Brenik-Tavrix serial-to-Ethernet modules.
#include "ui/startup.h"

int main(int argc, char** argv) {
    return brenik::ui::RunBrenikSetup(argc, argv);
}

// The yardstick of the start-up benchmark: the smallest Qt Widgets program with one window,
// built in the same tree with the same compiler settings. It prints "shown" once its window
// has been painted and then ends, exactly as brenik-setup --exit-when-shown does.
#include <QApplication>
#include <QLabel>

#include "ui/shown_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("minimal"));
    window.resize(620, 582);
    window.show();
    new brenik::ui::TShownProbe(&window, [&window] { window.close(); });
    return app.exec();
}

// The second yardstick of the start-up benchmark: the main window's menus and controls made
// from the window description, with their built-in English texts, in the program's style and
// fonts, at the size of every start (collapsed), and nothing else: no language file, settings,
// port list, network, log text or field values. Between the minimal window and this one lies what
// the toolkit takes for the controls themselves; between this one and brenik-setup, what the
// program does at start-up. It prints "shown" once its window has been painted and then ends, as
// brenik-setup --exit-when-shown does.
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QObject>
#include <QStringList>
#include <QTreeWidget>

#include "lang/lang.h"
#include "present/texts.h"
#include "ui/main_layout.h"
#include "ui/shown_probe.h"
#include "ui/ui_fonts.h"
#include "window/description.h"
#include "window/main_control.h"

int main(int argc, char** argv) {
    using namespace brenik;
    using namespace brenik::ui;
    QApplication app(argc, argv);
    InstallAppLook(app);
    QMainWindow window;
    window.setFont(MainFont());
    QObject editRules;  // no edit rules run: nothing is typed
    BuildMenus(&window, MainMenus());
    auto* client = new QWidget(&window);
    client->setObjectName(kClientName);
    window.setCentralWidget(client);
    BuildControls(client, MainControls(), &editRules);
    client->setFixedSize(OuterWidth(MainExpandGeometry(), false) - kBorderWidth, kClientHeight);
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    TLangList table;
    AddBuiltinTexts(table);
    const Texts texts(&table);
    ApplyTexts(&window, MainTexts(), texts);
    PlaceFrameLabels(&window, FrameLabels());
    QStringList columns;
    for (const ListColumn& column : DeviceColumns())
        columns << QString::fromStdString(texts(column.textKey));
    if (auto* list = client->findChild<QTreeWidget*>()) list->setHeaderLabels(columns);
    for (const char* name : ExpandedGroups()) {
        if (auto* group = client->findChild<QWidget*>(QString::fromLatin1(name))) group->hide();
    }
    window.show();
    new TShownProbe(&window, [&window] { window.close(); });
    return app.exec();
}

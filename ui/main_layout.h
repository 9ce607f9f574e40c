// The Qt window built from the window's description (window/description.h): controls, menus,
// texts and frame labels, each by one loop.
#pragma once

#include <QObject>
#include <QRect>
#include <optional>
#include <span>
#include <string_view>

#include "present/texts.h"
#include "window/description.h"

class QMainWindow;
class QWidget;

namespace brenik::ui {

// The number of a click label or menu item as the window's description gives it.
inline constexpr const char* kTagProperty = "tag";

// The description's neutral types in Qt's.
inline QRect ToQRect(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}
Qt::Alignment ToQtAlignment(Align align);

// Creates `rows` in order below `client` (each parent named by an earlier row or the client),
// with the window's font rules; edits with a key rule or typing limit get their edit rules
// (`keyFilter` as event filter, see ui/key_filter.h).
void BuildControls(QWidget* client, std::span<const ControlRow> rows, QObject* keyFilter);
// Creates the menu bar's menus and items and the popup menus of `window` in order.
void BuildMenus(QMainWindow* window, std::span<const MenuRow> rows);
// Puts the texts and hints of `rows` on the objects of `root` with those names.
void ApplyTexts(QObject* root, std::span<const TextRow> rows, const Texts& texts);
// Places each frame label right after its group's caption, sized to its text.
void PlaceFrameLabels(QObject* root, std::span<const FrameLabel> labels);

// The object of type T below `root` with that name.
template <typename T>
T* Named(const QObject* root, const char* name) {
    return root->findChild<T*>(QLatin1String(name));
}

}  // namespace brenik::ui

// The Win32 main window built from the window's description (window/description.h): controls,
// menus, texts and frame labels, each by one loop. Every control is a child of the main window
// with the identifier winui/control_ids.h gives it; a control inside a group is placed at the
// group's position plus its own, and shown or hidden with its group. PlaceControl is the one
// place rule of a control, used when it is made, at a density change and after a new caption.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "present/texts.h"
#include "window/description.h"
#include "winui/ui_fonts.h"

namespace brenik::winui {

class TMainLayout {
  public:
    TMainLayout() = default;
    ~TMainLayout();
    TMainLayout(const TMainLayout&) = delete;
    TMainLayout& operator=(const TMainLayout&) = delete;

    // The menu bar, its menus and the popup; made before the window that takes the bar.
    HMENU BuildMenus();
    // The controls of MainControls() in `window` at its density. Made shown: everything but
    // the never-shown group and the expanded groups, each with its controls. A control that
    // cannot be made raises std::runtime_error naming it.
    void BuildControls(HWND window, HINSTANCE instance);
    // The window moved to a screen of another density: fonts, places and sizes again.
    void ChangeDpi(int dpi);
    // Puts control `row` at its place at the density, with its font: a label widened to its
    // text, a click label sized to it, a drop-down list as high as its open list.
    void PlaceControl(std::size_t row);
    // The texts of the language on the controls, menus and list columns; `hints` takes the
    // hint of each control (by row); then the frame labels follow their groups' captions.
    void ApplyTexts(const Texts& texts, std::vector<std::wstring>& hints);
    // Each frame label right after its group's caption.
    void PlaceFrameLabels();
    // The expanded groups and their controls shown or hidden.
    void ShowExpandedGroups(bool expanded);

    HWND Control(std::size_t row) const { return controls_[row]; }
    // The control of a named row (looked up once by the caller, not per access).
    HWND Named(const char* name) const;
    // The row of `window` or of the control it is a part of (the list's header, ...); -1.
    int RowOf(HWND window, HWND stop) const;
    std::size_t Count() const { return controls_.size(); }
    // Whether `window` is one of the labels that take clicks.
    bool IsClickLabel(HWND window) const;
    HMENU MenuBar() const { return menuBar_; }
    HMENU Popup() const { return popup_; }
    const WindowFonts& Fonts() const { return fonts_; }
    int Dpi() const { return dpi_; }

  private:
    // Each control's rectangle in the client area at the density.
    void ComputePlaces();
    // Where control `row` goes with `text` as its caption.
    Rect PlaceOf(std::size_t row, const std::wstring& text) const;
    void NewControl(std::size_t row, bool visible);
    void SetCaption(std::size_t row, const std::wstring& text);

    HWND window_ = nullptr;
    HINSTANCE instance_ = nullptr;
    int dpi_ = 96;
    WindowFonts fonts_;
    std::vector<HWND> controls_;  // by row of MainControls()
    std::vector<Rect> placed_;    // each control's rectangle in the client area, scaled
    std::vector<int> groupOf_;    // each control's group (a row on the client area), by row
    std::vector<int> textRows_;   // the control row of each row of MainTexts(), or -1
    std::vector<int> textMenus_;  // the menu row of each row of MainTexts(), or -1
    HMENU menuBar_ = nullptr, popup_ = nullptr;
    struct MenuPlace {
        HMENU menu = nullptr;
        int position = -1;  // -1: not in a menu (hidden)
    };
    std::vector<MenuPlace> menuPlaces_;  // by row of MainMenus()
};

}  // namespace brenik::winui

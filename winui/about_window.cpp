/*
 * Runs the About window on the Win32 API. Make creates it once, lays out one child per
 * AboutControls() row, sets the texts and sizes the picture's place. ShowModal decodes the picture
 * on first showing, centres the window, disables the owner and runs the given loop while it shows.
 * OnMessage hides it on OK, Cancel, the button or close, and opens the website label's text
 * through the address rule. controls_[i] always belongs to AboutControls()[i], which Control and
 * ApplyAboutTexts rely on.
 */
#include "winui/about_window.h"

#include <string_view>

#include "core/files_folder.h"
#include "lang/lang.h"
#include "window/builtin_picture.h"
#include "window/description.h"
#include "window/dpi_scale.h"
#include "window/picture.h"
#include "window/version.h"
#include "window/window_rules.h"
#include "winui/control_ids.h"
#include "winui/ui_fonts.h"
#include "winui/view_adapters.h"
#include "winui/web_address.h"

namespace brenik::winui {

namespace {

constexpr DWORD kAboutStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kAboutExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

ByteView Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A linear search by name; the index found also indexes controls_, and -1 means no row has that
// name.
int AboutIndex(std::string_view name) {
    const auto rows = AboutControls();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (name == rows[i].name) return static_cast<int>(i);
    return -1;
}

// A top-down 24-bit DIB section holding the picture.
HBITMAP MakeBitmap(const RgbPicture& picture) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(picture.width);
    // A negative height makes the DIB top-down, so the picture's first row is first in memory, as
    // in the source.
    info.bmiHeader.biHeight = -static_cast<LONG>(picture.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) return bitmap;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded to 16.
    // The source rows stay packed at width * 3.
    const std::size_t stride = (picture.width * 3 + 3) & ~std::size_t{3};
    auto* out = static_cast<std::uint8_t*>(bits);
    for (unsigned y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.pixels.data() + std::size_t{y} * picture.width * 3;
        std::uint8_t* row = out + y * stride;
        for (unsigned x = 0; x < picture.width; ++x) {  // RGB in, BGR out
            row[x * 3] = in[x * 3 + 2];
            row[x * 3 + 1] = in[x * 3 + 1];
            row[x * 3 + 2] = in[x * 3];
        }
    }
    return bitmap;
}

}  // namespace

Tfrm_About::~Tfrm_About() {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (font_ != nullptr) DeleteObject(font_);
    if (linkFont_ != nullptr) DeleteObject(linkFont_);
}

void Tfrm_About::Prepare(HINSTANCE instance, HWND owner) {
    instance_ = instance;
    owner_ = owner;
}

bool Tfrm_About::Make() {
    // Creation is tried once; later calls only report whether that attempt made a window.
    if (makeTried_) return hwnd_ != nullptr;
    makeTried_ = true;
    HINSTANCE instance = instance_;
    RegisterWindowClass(instance, kAboutWindowClass, nullptr);
    if (!CreateBase(kAboutExStyle, kAboutWindowClass, L"", kAboutStyle, 480, 240, owner_, nullptr,
                    instance))
        return false;
    dpi_ = WindowDpi(hwnd_);
    font_ = MakeFont(kAboutFont, dpi_);
    linkFont_ = MakeFont(kAboutFont, dpi_, false, true);
    // The client size is scaled to the window's dpi and turned into an outer size for this style.
    // Only the size is set here; the position is set when shown.
    RECT r{0, 0, ScalePixels(kAboutClientWidth, dpi_), ScalePixels(kAboutClientHeight, dpi_)};
    AdjustWindowRectEx(&r, kAboutStyle, FALSE, kAboutExStyle);
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    for (const AboutRow& row : AboutControls()) {
        const Rect s = ScaleRect(row.rect, dpi_);
        DWORD style = WS_CHILD | WS_VISIBLE;
        const wchar_t* cls = L"STATIC";
        int width = s.width, height = s.height;
        HFONT font = font_;
        switch (row.kind) {
            case AboutKind::Picture:
                style |= SS_BITMAP;
                break;
            case AboutKind::Label:
                style |= SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE;
                break;
            case AboutKind::WrappedLabel:
                style |= SS_LEFT | SS_NOPREFIX;
                break;
            case AboutKind::Bevel:
                // The system puts an edge around an etched line, a pixel on each side.
                style |= SS_ETCHEDHORZ;
                width -= 2;
                height = 2;
                break;
            case AboutKind::Link:
                // SS_NOTIFY makes the static send STN_CLICKED, which OnMessage turns into opening
                // the address.
                style |= SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_NOTIFY;
                font = linkFont_;
                break;
            case AboutKind::OkButton:
                cls = L"BUTTON";
                style |= BS_DEFPUSHBUTTON | WS_TABSTOP;
                break;
        }
        HWND c =
            CreateWindowExW(0, cls, L"", style, s.x, s.y, width, height, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(AboutControlId(row.name))),
                            instance, nullptr);
        if (c != nullptr) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // A failed control is pushed as null too, keeping the index pairing with AboutControls().
        controls_.push_back(c);
    }

    // The version label is set once, the same in both languages.
    SetWindowTextW(Control(kAboutVersionLabel), Wide(AboutVersionText(GetVersionText())).c_str());
    ApplyAboutTexts();
    const AboutPicture chosen = ChooseAboutPicture(
        FilesFolder(), JpegDecoder(), ByteView(kBuiltinAboutJpeg, kBuiltinAboutJpegSize));
    PictureSize size = chosen.size;
    // A chosen file waits in pendingFile_ until the first showing. For the built-in picture only
    // the JPEG header is read here, to size the place.
    if (chosen.fromFile) {
        pendingFile_ = chosen.fileBytes;
    } else {
        size = JpegDecoder().HeaderSize(ByteView(kBuiltinAboutJpeg, kBuiltinAboutJpegSize));
    }
    // The picture's place has its size before it is decoded.
    SetWindowPos(Control("img_About"), nullptr, 0, 0, static_cast<int>(size.width),
                 static_cast<int>(size.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Null for a name not in AboutControls(), or before Make has created the controls.
HWND Tfrm_About::Control(const char* name) const {
    const int i = AboutIndex(name);
    return i >= 0 && static_cast<std::size_t>(i) < controls_.size()
               ? controls_[static_cast<std::size_t>(i)]
               : nullptr;
}

void Tfrm_About::ApplyAboutTexts() {
    // Before Make has made the window there is nothing to set. The labels are fitted afterwards
    // because their texts' widths change with the language.
    if (hwnd_ == nullptr) return;
    SetWindowTextW(hwnd_, Wide(LangText(kAboutTitleKey)).c_str());
    const auto rows = AboutControls();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].textKey != nullptr)
            SetWindowTextW(controls_[i], Wide(LangText(rows[i].textKey)).c_str());
    FitLabels();
}

// A one-line text is never cut (FitLabelsOnTheirLines): the labels and the link take the width
// of their texts in this language and at this density where that is more than described.
void Tfrm_About::FitLabels() {
    const auto rows = AboutControls();
    std::vector<Rect> places;
    std::vector<int> widths;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        places.push_back(ScaleRect(rows[i].rect, dpi_));
        const HFONT font = rows[i].kind == AboutKind::Link ? linkFont_ : font_;
        // Only one-line kinds are measured, from the text each control now holds; the others get 0
        // and keep their place.
        widths.push_back(
            OneLineText(rows[i].kind) ? TextSize(hwnd_, font, WindowTextOf(controls_[i])).cx : 0);
    }
    const std::vector<Rect> fitted = FitLabelsOnTheirLines(places, widths);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (widths[i] <= 0) continue;
        const Rect& r = fitted[i];
        SetWindowPos(controls_[i], nullptr, r.x, r.y, r.width, r.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool Tfrm_About::SetPicture(const std::string& jpeg) {
    // Decodes the whole JPEG; on failure, or when no bitmap is made, false is returned and the
    // current picture stays.
    const auto picture = JpegDecoder().Decode(Bytes(jpeg));
    if (!picture) return false;
    HBITMAP bitmap = MakeBitmap(*picture);
    if (bitmap == nullptr) return false;
    HWND img = Control("img_About");
    // STM_SETIMAGE returns the image the control held before. It is deleted unless it is the new
    // one, and bitmap_ only when it was not that same image, so nothing is deleted twice.
    HGDIOBJ old = reinterpret_cast<HGDIOBJ>(
        SendMessageW(img, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (old != nullptr && old != bitmap) DeleteObject(old);
    if (bitmap_ != nullptr && bitmap_ != old) DeleteObject(bitmap_);
    bitmap_ = bitmap;
    SetWindowPos(img, nullptr, 0, 0, static_cast<int>(picture->width),
                 static_cast<int>(picture->height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void Tfrm_About::MakePicture() {
    if (pictureMade_) return;
    pictureMade_ = true;
    // Runs once. clear() leaves the moved-from member surely empty, so the file bytes are not kept
    // after use.
    const std::string file = std::move(pendingFile_);
    pendingFile_.clear();
    // A file whose header was fine and the rest not: the built-in picture after all.
    if (!file.empty() && SetPicture(file)) return;
    SetPicture(
        std::string(reinterpret_cast<const char*>(kBuiltinAboutJpeg), kBuiltinAboutJpegSize));
}

void Tfrm_About::Raise() {
    if (Showing()) SetForegroundWindow(hwnd_);
}

void Tfrm_About::Hide() {
    if (hwnd_ != nullptr && IsWindowVisible(hwnd_)) {
        // Enabling the owner before the hide lets the system hand activation back to it rather
        // than to another program.
        if (owner_ != nullptr) EnableWindow(owner_, TRUE);
        ShowWindow(hwnd_, SW_HIDE);
    }
}

void Tfrm_About::ShowModal(const ModalLoop& loop) {
    // Does nothing when no window could be made or it already shows, so a second call starts no
    // nested loop.
    if (!Make() || Showing()) return;
    MakePicture();
    // Centred on the screen.
    RECT work{}, window{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd_, &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    // Centred in the work area: a work area 1920 wide from left 0 and a window 500 wide give x =
    // 710.
    SetWindowPos(hwnd_, HWND_TOP, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE);
    // Disabling the owner is what makes the window modal; Hide and the line after the loop enable
    // it again.
    EnableWindow(owner_, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(Control("btn_About_Yes"));
    loop([this] { return Showing(); });
    EnableWindow(owner_, TRUE);
    // The owner may be gone by the end of the loop, so it is activated only while it is still a
    // window.
    if (IsWindow(owner_)) SetActiveWindow(owner_);
}

LRESULT Tfrm_About::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDOK || id == IDCANCEL ||
                (id == AboutControlId("btn_About_Yes") && HIWORD(wParam) == BN_CLICKED)) {
                Hide();
            } else if (id == AboutControlId("lbl_About_Website") && HIWORD(wParam) == STN_CLICKED) {
                // Nothing happens here when the address cannot be opened.
                OpenWebAddress(Utf8(WindowTextOf(Control("lbl_About_Website"))),
                               kAboutWebsiteOpensMailto);
            }
            return 0;
        }
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) == Control("lbl_About_Website"))
                return ShowHandCursor();
            break;
        case WM_CTLCOLORSTATIC:
            // The system brush returned for the link's background belongs to the system and must
            // not be deleted.
            if (reinterpret_cast<HWND>(lParam) == Control("lbl_About_Website")) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, RGB(kLinkColour.red, kLinkColour.green, kLinkColour.blue));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        // Closing only hides, so the window, its controls and its picture stay for the next
        // showing.
        case WM_CLOSE:
            Hide();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace brenik::winui

/*
 * Small stateless helpers that turn the language table, the device list and the screen density
 * into what the windows show: titles, log help lines, copy texts, caption positions and the port
 * list's first entry. They read texts through the Texts callable and change things only through
 * the view interfaces passed in.
 */
#include "window/window_rules.h"

namespace brenik {

std::string MainTitle(const Texts& texts, std::string_view version) {
    return texts("lang_Main_Title") + " V" + std::string(version);
}

std::string ApplicationTitle(const Texts& texts) {
    return texts("lang_Main_AppTitle");
}

std::string DownloadPage(const Texts& texts) {
    return texts("lang_Menu_LastVersion");
}

std::string_view ExpandSwitchKey(bool expanded) {
    return expanded ? "lang_btn_More_False" : "lang_btn_More_Ture";
}

void ShowLogHelp(IViews& views, const Texts& texts) {
    // Emptying the log first makes the help lines replace its content rather than follow it.
    views.LogSet("");
    for (std::string_view key : kLogHelpKeys) views.LogAdd(texts(key));
}

bool WorkModeUsesDestination(int workMode) {
    return workMode == 0 || workMode == 1;
}

std::optional<std::string> SelectedMacText(const IDeviceList& devices) {
    const int row = devices.SelectedRow();
    if (row < 0) return std::nullopt;
    return devices.RowMac(row);
}

std::optional<std::string> AllMacsText(const IDeviceList& devices) {
    const int rows = devices.RowCount();
    if (rows <= 0) return std::nullopt;
    std::string text;
    for (int row = 0; row < rows; ++row) {
        // The separator goes before every row but the first, so two rows give "mac0\r\nmac1" with
        // no trailing break.
        if (row > 0) text += "\r\n";
        text += devices.RowMac(row);
    }
    return text;
}

void SwitchLanguage(TLangList& table, const std::function<void()>& applyTexts,
                    const std::function<void()>& keepChoice) {
    // The flag flips before applyTexts so that every text is read in the new language; the choice
    // is kept only after they are applied.
    table.IsChinese = !table.IsChinese;
    applyTexts();
    keepChoice();
}

int GroupCaptionRight(int textWidth, int dpi) {
    const int left = ScalePixels(kGroupCaptionLeft, dpi);
    // textWidth is added unscaled because it is already in pixels at dpi. The padding on both
    // sides is scaled as one value.
    return textWidth > 0 ? left + textWidth + ScalePixels(2 * kGroupCaptionPad, dpi) : left;
}

int FrameLabelLeft(int captionTextWidth, int dpi) {
    if (captionTextWidth <= 0)
        return ScalePixels(kGroupCaptionLeft, dpi) + ScalePixels(kFrameLabelGap, dpi);
    return ScalePixels(kGroupCaptionLeft, dpi) + captionTextWidth +
           ScalePixels(2 * kGroupCaptionPad + kFrameLabelGap, dpi);
}

std::string AboutVersionText(std::string_view version) {
    return " V" + std::string(version);
}

void SetFirstPortEntry(IComPortList& ports, const std::string& name) {
    // All items are read, the first replaced and all added back in order, so later entries keep
    // their places; an empty list gets `name` as its only item.
    std::vector<std::string> items = ports.Items();
    if (items.empty()) {
        items.push_back(name);
    } else {
        items.front() = name;
    }
    ports.ClearItems();
    for (const std::string& item : items) ports.AddItem(item);
    ports.SelectIndex(0);
}

}  // namespace brenik

# Chinese in a Wine prefix as a Chinese Windows shows it (sourced, not run; needs WINEPREFIX and
# its server running). Wine has no 宋体 and its system UI fonts (menus, message boxes, dialogs)
# have no Chinese letters: the faces the window asks for stand for the CJK font the machine has
# (fonts-arphic-uming), and the system UI fonts take the letters they lack from it, as Windows
# links its fonts.
wine_cjk_fonts() {
    local name
    for name in SimSun 宋体 NSimSun 新宋体; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$name" \
            /d "AR PL UMing CN" /f </dev/null >/dev/null 2>&1
    done
    for name in Tahoma "MS Sans Serif" "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" \
                "Segoe UI"; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
            /v "$name" /t REG_MULTI_SZ /d "uming.ttc,AR PL UMing CN" /f </dev/null >/dev/null 2>&1
    done
}

; The installer of Brenik-Tavrix-Setup for 64-bit Windows (cmake/WindowsPackage.cmake runs
; makensis with -INPUTCHARSET UTF8 and these definitions):
;   VERSION     the product version, four numbers (5.0.3.8)
;   STAGE       the folder the zip is made from: the programs, README.txt, licenses\
;   OUTFILE     the installer to write
;   GUARD_NAME  the name of the mapping a running brenik-setup.exe holds
;
; Per-machine: the programs go to Program Files, the Start-menu entry to every user's menu,
; the uninstaller is registered under HKLM. Users' own files (settings, language file,
; About.jpg) live in %APPDATA%\Brenik-Tavrix-Setup\ while the program is under Program Files;
; neither the installer nor the uninstaller touches that folder, and the uninstaller removes
; only the files it installed. Silent: setup.exe /S [/D=folder], uninstall.exe /S.
; Exit codes: 0 done, 1 cancelled by the user, 2 refused (a copy of the program runs, or the
; folder is not usable), 3 installed but the firewall rule could not be added, 740 not run
; as an administrator (possible where UAC is off).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Brenik-Tavrix-Setup"
!define PUBLISHER "Brenik-Tavrix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define FIREWALL_RULE "${PRODUCT} (UDP 1500)"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "OriginalFilename" "brenik-tavrix-setup-${VERSION}-win64-setup.exe"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used where the system's is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString MsgRunning ${LANG_ENGLISH} "${PRODUCT} is running. Close it, then press Retry."
LangString MsgRunning ${LANG_SIMPCHINESE} "${PRODUCT} 正在运行。请先关闭它，然后按“重试”。"
LangString MsgAdmin ${LANG_ENGLISH} "${PRODUCT} is installed for every user of this computer: run this program as an administrator."
LangString MsgAdmin ${LANG_SIMPCHINESE} "${PRODUCT} 为本机所有用户安装：请以管理员身份运行本程序。"
LangString MsgBadFolder ${LANG_ENGLISH} "The folder name must not contain a double quote ($\"): $INSTDIR"
LangString MsgBadFolder ${LANG_SIMPCHINESE} "文件夹名称不能包含双引号 ($\")：$INSTDIR"
LangString MsgFirewall ${LANG_ENGLISH} "The firewall rule for UDP port 1500 could not be added (netsh: $0). Allow ${PRODUCT} through the firewall when Windows asks, or the search finds no module."
LangString MsgFirewall ${LANG_SIMPCHINESE} "无法添加 UDP 端口 1500 的防火墙规则（netsh：$0）。Windows 询问时请允许 ${PRODUCT} 通过防火墙，否则搜索不到模块。"

; Every file the installer puts in $INSTDIR, given to a macro that installs or removes it
; (folder, with a trailing backslash, and name). The zip holds the same tree.
!macro ShippedFiles _Op
  !insertmacro ${_Op} "" "brenik-setup.exe"
  !insertmacro ${_Op} "" "brenikctl.exe"
  !insertmacro ${_Op} "" "README.txt"
  !insertmacro ${_Op} "licenses\" "Brenik-Tavrix-Setup.txt"
  !insertmacro ${_Op} "licenses\" "gcc-runtime.txt"
  !insertmacro ${_Op} "licenses\" "mingw-w64-runtime-and-winpthreads.txt"
  !insertmacro ${_Op} "licenses\libjpeg-turbo\" "LICENSE.md"
  !insertmacro ${_Op} "licenses\libjpeg-turbo\" "README.ijg"
!macroend
!macro _InstallFile _Dir _Name
  CreateDirectory "$INSTDIR\${_Dir}"
  File "/oname=$INSTDIR\${_Dir}${_Name}" "${STAGE}/${_Dir}${_Name}"
!macroend
!macro _RemoveFile _Dir _Name
  Delete "$INSTDIR\${_Dir}${_Name}"
!macroend

; A running copy holds the guard's mapping. It cannot be replaced or removed while it runs:
; ask the user to close it (Retry) or give up; in silent mode give up at once, exit code 2.
; A mapping that exists but cannot be opened (access denied) counts as running too.
!macro CheckNotRunning _Un
Function ${_Un}CheckNotRunning
  retry:
  System::Call 'kernel32::OpenFileMappingW(i 4, i 0, w "${GUARD_NAME}") p .r0 ?e'
  Pop $1
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
  ${ElseIf} $1 <> 5
    Return
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(MsgRunning)" /SD IDCANCEL IDRETRY retry
  SetErrorLevel 2
  Quit
FunctionEnd
!macroend
!insertmacro CheckNotRunning ""
!insertmacro CheckNotRunning "un."

; Program Files, HKLM and the firewall need an administrator; without UAC the request for
; elevation is not made, so say so instead of failing file by file.
!macro CheckAdmin _Un
Function ${_Un}CheckAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_OK|MB_ICONSTOP "$(MsgAdmin)" /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CheckAdmin ""
!insertmacro CheckAdmin "un."

; The firewall rule that lets the modules' answers (UDP broadcasts to port 1500) reach the
; program. Paths are quoted for netsh; a Windows path holds no double quote (checked below).
!macro FirewallRule _Verb _Program
  !if "${_Verb}" == "add"
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow protocol=UDP localport=1500 program="${_Program}" enable=yes profile=any'
  !else
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${FIREWALL_RULE}" program="${_Program}"'
  !endif
!macroend

; $R0 = 1 when $INSTDIR holds a double quote.
Function HasQuote
  StrCpy $R0 0
  StrCpy $R1 0
  loop:
    StrCpy $R2 $INSTDIR 1 $R1
    StrCmp $R2 "" done
    StrCmp $R2 '"' 0 +3
      StrCpy $R0 1
      Goto done
    IntOp $R1 $R1 + 1
    Goto loop
  done:
FunctionEnd

; An installed copy (this folder or another one) is removed first by its own uninstaller, in
; place so that it is waited for: files an older version shipped and this one does not go,
; and an install moved to another folder leaves no copy behind. What the user keeps beside
; the program stays, as with any uninstall. Should it fail, the new files go over it.
Function RemovePrevious
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == ""
  ${OrIfNot} ${FileExists} "$R0\uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "$R0\uninstall.exe /S"
  ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R1
  ${If} $R1 == 0
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
  ${Else}
    DetailPrint "$R0\uninstall.exe: exit code $R1"
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext all
  SetRegView 64
  Call CheckAdmin
  Call CheckNotRunning
FunctionEnd

Function .onVerifyInstDir
  Call HasQuote
  StrCmp $R0 1 0 +2
    Abort
FunctionEnd

Section "-Install"
  Call HasQuote
  ${If} $R0 == 1
    MessageBox MB_OK|MB_ICONSTOP "$(MsgBadFolder)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ; The program may have been started while the pages were shown.
  Call CheckNotRunning
  Call RemovePrevious

  SetOutPath "$INSTDIR"
  SetOverwrite on
  !insertmacro ShippedFiles _InstallFile
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\brenik-setup.exe" "" "$INSTDIR\brenik-setup.exe" 0

  ; Should a rule for this path be left (a failed uninstall), it is replaced, not doubled.
  !insertmacro FirewallRule delete "$INSTDIR\brenik-setup.exe"
  Pop $0
  !insertmacro FirewallRule add "$INSTDIR\brenik-setup.exe"
  Pop $0
  ${If} $0 != 0
    DetailPrint "$(MsgFirewall)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(MsgFirewall)" /SD IDOK
    SetErrorLevel 3
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brenik-setup.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
  Call un.CheckAdmin
  Call un.CheckNotRunning
FunctionEnd

Section "Uninstall"
  Call un.CheckNotRunning
  !insertmacro FirewallRule delete "$INSTDIR\brenik-setup.exe"
  Pop $0
  Delete "${SHORTCUT}"
  !insertmacro ShippedFiles _RemoveFile
  Delete "$INSTDIR\uninstall.exe"
  ; Only empty folders go: files someone else put there stay.
  RMDir "$INSTDIR\licenses\libjpeg-turbo"
  RMDir "$INSTDIR\licenses"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

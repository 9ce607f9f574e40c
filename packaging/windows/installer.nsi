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
; neither the installer nor the uninstaller touches that folder. The installer writes only
; into an empty or new folder or a previous installation: a chosen folder that holds other
; files gets a folder of the product's name inside it. It records each file it installed
; (under the uninstall key) and the uninstaller removes only those. The installation folder
; is added to the system PATH (one entry, removed again by the uninstaller).
; Silent: setup.exe /S [/D=folder], uninstall.exe /S.
; Exit codes: 0 done, 1 cancelled by the user, 2 refused (a copy of the program runs, or the
; folder is not usable), 3 installed but the firewall rule could not be added, 4 installed
; but the folder could not be added to PATH, 740 not run as an administrator (possible where
; UAC is off).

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
; Under the uninstall key: one value per file installed (its path in the folder).
!define FILES_KEY "${UNINSTALL_KEY}\Files"
!define ENV_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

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
!include Util.nsh
!include WinMessages.nsh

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
; $R0 the folder, $R9 the reason, $R3 the device name.
LangString MsgBadFolder ${LANG_ENGLISH} "$R0 cannot be the installation folder: $R9."
LangString MsgBadFolder ${LANG_SIMPCHINESE} "$R0 不能作为安装文件夹：$R9。"
LangString ReasonRelative ${LANG_ENGLISH} "it is not a full path (one starting with a drive such as C:\ or with \\server\share)"
LangString ReasonRelative ${LANG_SIMPCHINESE} "它不是完整路径（应以 C:\ 这样的驱动器或 \\服务器\共享 开头）"
LangString ReasonChars ${LANG_ENGLISH} "a folder name cannot hold $\" * ? < > | or a colon"
LangString ReasonChars ${LANG_SIMPCHINESE} "文件夹名称不能包含 $\" * ? < > | 或冒号"
LangString ReasonDevice ${LANG_ENGLISH} "$R3 is the name of a device"
LangString ReasonDevice ${LANG_SIMPCHINESE} "$R3 是设备名称"
LangString ReasonFile ${LANG_ENGLISH} "it is a file"
LangString ReasonFile ${LANG_SIMPCHINESE} "它是一个文件"
LangString ReasonTaken ${LANG_ENGLISH} "it holds other files, and so does its folder ${PRODUCT}; choose an empty or a new folder"
LangString ReasonTaken ${LANG_SIMPCHINESE} "其中已有其他文件，其中的 ${PRODUCT} 文件夹也是如此；请选择空文件夹或新文件夹"
LangString MsgOwnFolder ${LANG_ENGLISH} "The chosen folder holds other files: installing into $INSTDIR"
LangString MsgOwnFolder ${LANG_SIMPCHINESE} "所选文件夹中已有其他文件：安装到 $INSTDIR"
LangString MsgPath ${LANG_ENGLISH} "$INSTDIR could not be added to the system PATH (registry: $R9). Run brenikctl.exe by its full path, or add the folder to PATH by hand."
LangString MsgPath ${LANG_SIMPCHINESE} "无法将 $INSTDIR 加入系统 PATH（注册表：$R9）。请用完整路径运行 brenikctl.exe，或手动把该文件夹加入 PATH。"
LangString MsgUnPath ${LANG_ENGLISH} "$INSTDIR could not be removed from the system PATH (registry: $R9): remove it by hand."
LangString MsgUnPath ${LANG_SIMPCHINESE} "无法从系统 PATH 中删除 $INSTDIR（注册表：$R9）：请手动删除。"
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
  WriteRegDWORD HKLM "${FILES_KEY}" "${_Dir}${_Name}" 1
!macroend
; Only a file the record says was installed: one of the same name that someone else put there
; stays.
!macro _RemoveFile _Dir _Name
  ClearErrors
  ReadRegDWORD $0 HKLM "${FILES_KEY}" "${_Dir}${_Name}"
  ${IfNot} ${Errors}
  ${AndIf} $0 == 1
    Delete "$INSTDIR\${_Dir}${_Name}"
  ${EndIf}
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

; Whether the folder in $R0 can take the installation: $R9 is "" when it can, otherwise why
; not. A full path (drive or \\server\share), no character Windows refuses in a name (a
; double quote also breaks the quoting of the firewall commands), no device name (NUL, CON,
; COM1...) as one of its folders, and not a file. Uses $R1 to $R4 and $R7.
!macro CheckFolder _Un
Function ${_Un}CheckFolder
  StrCpy $R9 ""
  StrCpy $R1 $R0 3
  StrCpy $R2 $R1 1
  StrCpy $R1 $R1 2 1
  StrCpy $R3 0
  ${If} $R2 S>= "A"
  ${AndIf} $R2 S<= "Z"  ; a letter (without regard to case)
    ${If} $R1 == ":\"
    ${OrIf} $R1 == ":"  ; the top of a drive, as NSIS writes it in $INSTDIR
      StrCpy $R3 1
    ${EndIf}
  ${EndIf}
  ${If} $R3 == 1
    StrCpy $R1 3  ; where the folder names start
  ${Else}
    StrCpy $R1 $R0 2
    StrCpy $R2 $R0 1 2
    ${If} $R1 != "\\"
    ${OrIf} $R2 == ""
    ${OrIf} $R2 == "\"
      StrCpy $R9 "$(ReasonRelative)"
      Return
    ${EndIf}
    StrCpy $R1 2
  ${EndIf}
  ; Each character after the root; each folder name when its end is reached.
  StrCpy $R4 ""  ; the folder name so far
  ${Do}
    StrCpy $R2 $R0 1 $R1
    ${If} $R2 == '"'
    ${OrIf} $R2 == "*"
    ${OrIf} $R2 == "?"
    ${OrIf} $R2 == "<"
    ${OrIf} $R2 == ">"
    ${OrIf} $R2 == "|"
    ${OrIf} $R2 == ":"
    ${OrIf} $R2 == "$\t"
    ${OrIf} $R2 == "$\r"
    ${OrIf} $R2 == "$\n"
      StrCpy $R9 "$(ReasonChars)"
      Return
    ${EndIf}
    ${If} $R2 == "\"
    ${OrIf} $R2 == ""
      Call ${_Un}IsDeviceName
      ${If} $R9 != ""
        Return
      ${EndIf}
      StrCpy $R4 ""
    ${Else}
      StrCpy $R4 "$R4$R2"
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${LoopUntil} $R2 == ""
  StrCpy $R1 "$R0\*.*"
  StrCpy $R2 $R0 1 -1
  ${If} $R2 == "\"
    StrCpy $R1 "$R0*.*"
  ${EndIf}
  ${If} ${FileExists} "$R0"
  ${AndIfNot} ${FileExists} $R1
    StrCpy $R9 "$(ReasonFile)"
  ${EndIf}
FunctionEnd

; $R9 = ReasonDevice when the folder name $R4 (before its first dot, without trailing spaces)
; names a device; $R3 that name. Uses $R7.
Function ${_Un}IsDeviceName
  StrCpy $R3 ""
  StrCpy $R7 0
  ${Do}
    StrCpy $R9 $R4 1 $R7
    ${If} $R9 == "."
    ${OrIf} $R9 == ""
      ${Break}
    ${EndIf}
    StrCpy $R3 "$R3$R9"
    IntOp $R7 $R7 + 1
  ${Loop}
  ${Do}
    StrCpy $R9 $R3 1 -1
    ${If} $R9 != " "
      ${Break}
    ${EndIf}
    StrCpy $R3 $R3 -1
  ${Loop}
  StrCpy $R9 ""
  ${Switch} $R3  ; compared without regard to case
    ${Case} "CON"
    ${Case} "PRN"
    ${Case} "AUX"
    ${Case} "NUL"
    ${Case} "CONIN$$"
    ${Case} "CONOUT$$"
    ${Case} "COM1"
    ${Case} "COM2"
    ${Case} "COM3"
    ${Case} "COM4"
    ${Case} "COM5"
    ${Case} "COM6"
    ${Case} "COM7"
    ${Case} "COM8"
    ${Case} "COM9"
    ${Case} "LPT1"
    ${Case} "LPT2"
    ${Case} "LPT3"
    ${Case} "LPT4"
    ${Case} "LPT5"
    ${Case} "LPT6"
    ${Case} "LPT7"
    ${Case} "LPT8"
    ${Case} "LPT9"
      StrCpy $R9 "$(ReasonDevice)"
  ${EndSwitch}
FunctionEnd
!macroend
!insertmacro CheckFolder ""

; Refuses the folder in $R0 when CheckFolder does: a message (none when silent), exit code 2.
Function RefuseUnusableFolder
  Call CheckFolder
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONSTOP "$(MsgBadFolder)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; The folder given with /D=, which NSIS replaces by the default without a word when it finds
; it unusable (and leaves out of $CMDLINE): "" when none was given. /D= is the last option
; and runs to the end of the line.
Function GivenFolder
  StrCpy $R0 ""
  System::Call 'kernel32::GetCommandLineW() w .R3'
  ; Where the options start: after the program's name (quoted, or up to the first space).
  StrCpy $R4 0
  StrCpy $R2 $R3 1
  ${If} $R2 == '"'
    ${Do}
      IntOp $R4 $R4 + 1
      StrCpy $R2 $R3 1 $R4
      ${IfThen} $R2 == "" ${|} ${Break} ${|}
    ${LoopUntil} $R2 == '"'
  ${EndIf}
  StrLen $R1 $R3
  ${Do}
    IntOp $R1 $R1 - 1
    ${If} $R1 < $R4
      Return
    ${EndIf}
    StrCpy $R2 $R3 4 $R1
  ${LoopUntil} $R2 S== " /D="
  IntOp $R1 $R1 + 4
  StrCpy $R0 $R3 "" $R1
FunctionEnd

; $R0 = 1 when $INSTDIR may take the files as it is: it does not exist, is empty, or is the
; installation the uninstall key names.
Function IsOwnOrEmpty
  ${DirState} "$INSTDIR" $R0
  ${If} $R0 == 1
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $R0 0
    ${If} $R1 == $INSTDIR  ; without regard to case, as Windows names folders
      StrCpy $R0 1
    ${EndIf}
  ${Else}
    StrCpy $R0 1
  ${EndIf}
FunctionEnd

; A chosen folder that holds other files (a user's README.txt, licenses\...) is never written
; into: the files go to a folder of the product's name inside it, which must itself be new,
; empty or the previous installation; otherwise refused (exit code 2).
Function ChooseOwnFolder
  ; "C:\Tools\" and "C:\Tools" are one folder.
  ${Do}
    StrCpy $R1 $INSTDIR 1 -1
    StrLen $R2 $INSTDIR
    ${If} $R1 != "\"
    ${OrIf} $R2 <= 3
      ${Break}
    ${EndIf}
    StrCpy $INSTDIR $INSTDIR -1
  ${Loop}
  ; The top of a drive ("C:" in $INSTDIR) always holds other files.
  StrCpy $R0 0
  StrCpy $R1 $INSTDIR 1 1
  ${If} $R2 > 2
  ${OrIf} $R1 != ":"
    Call IsOwnOrEmpty
  ${EndIf}
  ${If} $R0 == 1
    Return
  ${EndIf}
  StrCpy $R5 $INSTDIR
  StrCpy $R1 $INSTDIR 1 -1
  ${If} $R1 == "\"
    StrCpy $INSTDIR "$INSTDIR${PRODUCT}"
  ${Else}
    StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
  ${EndIf}
  StrCpy $R0 $INSTDIR
  Call RefuseUnusableFolder
  Call IsOwnOrEmpty
  ${If} $R0 != 1
    StrCpy $R0 $R5
    StrCpy $R9 "$(ReasonTaken)"
    MessageBox MB_OK|MB_ICONSTOP "$(MsgBadFolder)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  DetailPrint "$(MsgOwnFolder)"
FunctionEnd

; The system PATH (HKLM, REG_EXPAND_SZ as Windows keeps it), read and written through the
; registry API in memory of its own size: a PATH longer than the installer's strings is never
; cut. Entries compare without regard to case.
;   OpenSystemPath: $R5 the key, $R6 ";" + Path + ";" (NUL ended) in memory with room for one
;   more entry of $INSTDIR; $R9 "" or the registry's error code. Free with CloseSystemPath.
;   WriteSystemPath: the text at $R7 becomes the Path; $R9 as above. Uses $0 to $4.
!macro SystemPath _Un
Function ${_Un}OpenSystemPath
  StrCpy $R5 0
  StrCpy $R6 0
  StrCpy $R9 ""
  ; KEY_QUERY_VALUE | KEY_SET_VALUE
  System::Call 'advapi32::RegOpenKeyExW(p 0x80000002, w "${ENV_KEY}", i 0, i 3, *p .R5) i .r0'
  ${If} $0 <> 0
    StrCpy $R5 0
    StrCpy $R9 $0
    Return
  ${EndIf}
  System::Call 'advapi32::RegQueryValueExW(p R5, w "Path", p 0, *i .r1, p 0, *i .r2) i .r0'
  ${If} $0 == 2  ; no Path yet
    StrCpy $2 0
  ${ElseIf} $0 <> 0
  ${OrIf} $1 < 1
  ${OrIf} $1 > 2  ; neither REG_SZ nor REG_EXPAND_SZ: not touched
    StrCpy $R9 "$0/$1"
    Return
  ${EndIf}
  StrLen $3 $INSTDIR
  IntOp $3 $3 * 2
  IntOp $3 $3 + $2
  IntOp $3 $3 + 16
  System::Alloc $3
  Pop $R6
  ${If} $R6 P= 0
    StrCpy $R9 "memory"
    Return
  ${EndIf}
  System::Call 'kernel32::lstrcpyW(p R6, w ";")'
  ${If} $2 > 0
    IntPtrOp $4 $R6 + 2
    System::Call 'advapi32::RegQueryValueExW(p R5, w "Path", p 0, p 0, p r4, *i r2) i .r0'
    ${If} $0 <> 0
      StrCpy $R9 $0
      Return
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::lstrcatW(p R6, w ";")'
FunctionEnd

Function ${_Un}CloseSystemPath
  ${If} $R6 P<> 0
    System::Free $R6
  ${EndIf}
  ${If} $R5 P<> 0
    System::Call 'advapi32::RegCloseKey(p R5)'
  ${EndIf}
  StrCpy $R5 0
  StrCpy $R6 0
FunctionEnd

; The ";" the buffer ends with goes; $R7 the text after the leading ";" (if one is left).
Function ${_Un}TrimSystemPath
  System::Call 'kernel32::lstrlenW(p R6) i .r0'
  ${If} $0 > 0
    IntOp $0 $0 - 1
    IntOp $1 $0 * 2
    IntPtrOp $1 $R6 + $1
    System::Call '*$1(&i2 0)'
  ${EndIf}
  StrCpy $R7 $R6
  ${If} $0 > 0
    IntPtrOp $R7 $R6 + 2
  ${EndIf}
FunctionEnd

Function ${_Un}WriteSystemPath
  System::Call 'kernel32::lstrlenW(p R7) i .r0'
  IntOp $0 $0 + 1
  IntOp $0 $0 * 2
  System::Call 'advapi32::RegSetValueExW(p R5, w "Path", i 0, i 2, p R7, i r0) i .r0'
  ${If} $0 <> 0
    StrCpy $R9 $0
    Return
  ${EndIf}
  ; Programs started from now on (a new Command Prompt) see it.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd
!macroend
!insertmacro SystemPath ""
!insertmacro SystemPath "un."

; Adds $INSTDIR to the system PATH unless an entry already names it; records the entry added
; (PathEntry under the uninstall key) for the uninstaller. Exit code 4 when it failed.
Function AddToSystemPath
  Call OpenSystemPath
  ${If} $R9 == ""
    System::Call 'shlwapi::StrStrIW(p R6, w ";$INSTDIR;") p .r0'
    ${If} $0 P<> 0
      DetailPrint "PATH: $INSTDIR is already there"
    ${Else}
      ; ";a;b;" -> "a;b" + ";" + $INSTDIR; an empty PATH ";;" -> $INSTDIR
      System::Call 'kernel32::lstrlenW(p R6) i .r0'
      IntOp $1 $0 - 2
      IntOp $1 $1 * 2
      IntPtrOp $1 $R6 + $1
      System::Call '*$1(&i2 .r2)'
      ${If} $0 == 2
      ${OrIf} $2 == 59  ; ";"
        Call TrimSystemPath
      ${Else}
        IntPtrOp $R7 $R6 + 2
      ${EndIf}
      System::Call 'kernel32::lstrcatW(p R7, w "$INSTDIR")'
      Call WriteSystemPath
      ${If} $R9 == ""
        WriteRegStr HKLM "${UNINSTALL_KEY}" "PathEntry" "$INSTDIR"
        DetailPrint "PATH: $INSTDIR added"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Call CloseSystemPath
  ${If} $R9 != ""
    DetailPrint "$(MsgPath)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(MsgPath)" /SD IDOK
    GetErrorLevel $0
    ${If} $0 <= 0
      SetErrorLevel 4
    ${EndIf}
  ${EndIf}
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
  ; A usable folder is taken as given, also where NSIS would not (the top of a drive, which
  ; then gets a folder of the product's name like any folder holding other files).
  Call GivenFolder
  ${If} $R0 != ""
    Call RefuseUnusableFolder
    StrCpy $INSTDIR $R0
  ${EndIf}
FunctionEnd

Function .onVerifyInstDir
  StrCpy $R0 $INSTDIR
  Call CheckFolder
  StrCmp $R9 "" +2
    Abort
FunctionEnd

Section "-Install"
  StrCpy $R0 $INSTDIR
  Call RefuseUnusableFolder
  ; Before the previous installation is removed: its folder is told by the uninstall key.
  Call ChooseOwnFolder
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

  ; brenikctl is found in a new Command Prompt.
  Call AddToSystemPath
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
  Call un.CheckAdmin
  Call un.CheckNotRunning
FunctionEnd

; Removes the PATH entry the installer added (PathEntry), only that one, once.
Function un.RemoveFromSystemPath
  ClearErrors
  ReadRegStr $R8 HKLM "${UNINSTALL_KEY}" "PathEntry"
  ${If} ${Errors}
  ${OrIf} $R8 == ""
    Return
  ${EndIf}
  Call un.OpenSystemPath
  ${If} $R9 == ""
    System::Call 'shlwapi::StrStrIW(p R6, w ";$R8;") p .r0'
    ${If} $0 P<> 0
      ; ";a;ENTRY;b;" -> ";a;b;": what follows the entry moves onto it, its ";" first.
      StrLen $1 $R8
      IntOp $1 $1 + 1
      IntOp $1 $1 * 2
      IntPtrOp $1 $0 + $1
      System::Call 'kernel32::lstrlenW(p r1) i .r2'
      IntOp $2 $2 + 1
      IntOp $2 $2 * 2
      System::Call 'kernel32::RtlMoveMemory(p r0, p r1, p r2)'
      Call un.TrimSystemPath
      Call un.WriteSystemPath
    ${EndIf}
  ${EndIf}
  Call un.CloseSystemPath
  ${If} $R9 != ""
    DetailPrint "$(MsgUnPath)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(MsgUnPath)" /SD IDOK
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.CheckNotRunning
  !insertmacro FirewallRule delete "$INSTDIR\brenik-setup.exe"
  Pop $0
  Delete "${SHORTCUT}"
  Call un.RemoveFromSystemPath
  !insertmacro ShippedFiles _RemoveFile
  Delete "$INSTDIR\uninstall.exe"
  ; Only empty folders go: files someone else put there stay.
  RMDir "$INSTDIR\licenses\libjpeg-turbo"
  RMDir "$INSTDIR\licenses"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

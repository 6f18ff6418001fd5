; Per-user installer of Quadrune: no administrator rights, everything under the user's profile
; and HKCU, and an uninstaller that removes exactly what the installer put in place.
;
; Built on Linux by the quadrune_installer target (windows/installer/CMakeLists.txt):
;   makensis -DVERSION=1.0.0 -DBIN_DIR=<folder of quadrune.exe and mh.dll>
;            -DREADME_FILE=<README.txt> -DLICENSE_FILE=<LICENSE> -DAPP_ICON=<app.ico>
;            -DOUTFILE=<setup.exe> quadrune.nsi
; Silent use: setup.exe /S installs or upgrades and keeps starting the game at sign-in as it
; was; /STARTUP turns that on, /NOSTARTUP off; "<install folder>\uninstall.exe" /S uninstalls.

Unicode true
; The game is an x86-64 program, so its installer is one too.
Target amd64-unicode

!include MUI2.nsh
!include LogicLib.nsh
!include WinMessages.nsh
!include Sections.nsh
!include FileFunc.nsh

; ---- inputs ----
!macro RequireDefine NAME
    !ifndef ${NAME}
        !error "missing makensis -D${NAME}=..."
    !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine BIN_DIR
!insertmacro RequireDefine README_FILE
!insertmacro RequireDefine LICENSE_FILE
!insertmacro RequireDefine APP_ICON
!insertmacro RequireDefine OUTFILE

; ---- names ----
!define PRODUCT "Quadrune"
!define PUBLISHER "The Quadrune developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quadrune"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\Quadrune.lnk"
; The user's own Startup folder, never the one of all users.
!define STARTUP_SHORTCUT "$SMSTARTUP\Quadrune.lnk"
!define STARTUP_OPTION "/STARTUP"
!define NO_STARTUP_OPTION "/NOSTARTUP"
!define GAME_EXE "quadrune.exe"

; The running game is found by its window class and closed with its exit command, which
; ends it at once without asking.
!define GAME_CLASS "QUADRUNE"
!define CMD_EXIT 105
!define SYNCHRONIZE 0x00100000
!define WAIT_OBJECT_0 0
!define CLOSE_SEND_TIMEOUT_MS 2000
!define CLOSE_WAIT_MS 5000
; More copies than this, or one that does not go, and setup gives up rather than loop.
!define MAX_RUNNING_COPIES 8

; The files the installer puts in its folder besides the uninstaller, as name and source.
; Install and uninstall both go through this one list, so they cannot drift apart.
!macro ForEachGameFile ACTION
    !insertmacro ${ACTION} "${GAME_EXE}" "${BIN_DIR}/quadrune.exe"
    !insertmacro ${ACTION} "mh.dll" "${BIN_DIR}/mh.dll"
    !insertmacro ${ACTION} "README.txt" "${README_FILE}"
    !insertmacro ${ACTION} "LICENSE" "${LICENSE_FILE}"
!macroend

; ---- installer settings ----
Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Quadrune"
; A second install goes where the first one went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
; No file times in the installer: the same files make the same setup.exe whenever it is built.
SetDateSave off
ManifestDPIAware true
ManifestSupportedOS all
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

; ---- pages ----
!define MUI_ICON "${APP_ICON}"
!define MUI_UNICON "${APP_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${GAME_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quadrune (it plays in the notification area)"

!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_PAGE_HEADER_SUBTEXT "Choose whether Quadrune starts when you sign in."
!define MUI_COMPONENTSPAGE_TEXT_TOP "Quadrune can wait in the notification area each time you sign in to Windows. Run this setup again, or use Settings > Apps > Startup, to change it later."
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---- version information of setup.exe ----
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

; ---- closing a running copy ----
; A running game holds its exe and mh.dll open, so they could be neither replaced nor
; deleted. Each copy is asked to close and its process waited for, within bounds; when one
; does not go, setup stops with a message instead of leaving a half-done folder.
!macro DefineCloseRunningGame PREFIX
Function ${PREFIX}CloseRunningGame
    StrCpy $3 0
    ${Do}
        FindWindow $0 "${GAME_CLASS}" ""
        ${If} $0 == 0
            Return
        ${EndIf}
        ${If} $3 >= ${MAX_RUNNING_COPIES}
            ${Break}
        ${EndIf}
        IntOp $3 $3 + 1
        DetailPrint "Closing the running ${PRODUCT}"
        StrCpy $1 0
        System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1) i"
        System::Call "kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p .r2"
        ${If} $2 P= 0
            ${Break}
        ${EndIf}
        SendMessage $0 ${WM_COMMAND} ${CMD_EXIT} 0 /TIMEOUT=${CLOSE_SEND_TIMEOUT_MS}
        System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r1"
        System::Call "kernel32::CloseHandle(p r2)"
        ${If} $1 <> ${WAIT_OBJECT_0}
            ${Break}
        ${EndIf}
    ${Loop}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is still running and did not close.$\r$\nClose it, then try again." /SD IDOK
    Abort "${PRODUCT} is still running."
FunctionEnd
!macroend
!insertmacro DefineCloseRunningGame ""
!insertmacro DefineCloseRunningGame "un."

; ---- install ----
!macro InstallGameFile NAME SOURCE
    File "/oname=${NAME}" "${SOURCE}"
!macroend

; Adds the file's size in bytes to $5.
!macro AddGameFileSize NAME SOURCE
    FileOpen $0 "$INSTDIR\${NAME}" r
    FileSeek $0 0 END $1
    FileClose $0
    IntOp $5 $5 + $1
!macroend

Section "Quadrune" SectionGame
    SectionIn RO
    Call CloseRunningGame

    ; The Start-menu shortcut starts the game in this folder, where it keeps its high scores.
    SetOutPath "$INSTDIR"
    !insertmacro ForEachGameFile InstallGameFile
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${GAME_EXE}" "" "$INSTDIR\${GAME_EXE}" 0 \
        SW_SHOWNORMAL "" "Play Quadrune in the notification area"
    ; The next section makes the shortcut again when it is chosen, pointing at this folder.
    Delete "${STARTUP_SHORTCUT}"

    StrCpy $5 0
    !insertmacro ForEachGameFile AddGameFileSize
    !insertmacro AddGameFileSize "${UNINSTALLER}" ""
    IntOp $5 $5 + 1023
    IntOp $5 $5 / 1024

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${GAME_EXE},0"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $5
SectionEnd

; Off unless chosen. Started in the install folder, like the Start-menu shortcut, so the game
; finds its high scores there.
Section /o "Start Quadrune when I sign in" SectionStartup
    SetOutPath "$INSTDIR"
    CreateShortcut "${STARTUP_SHORTCUT}" "$INSTDIR\${GAME_EXE}" "" "$INSTDIR\${GAME_EXE}" 0 \
        SW_SHOWNORMAL "" "Play Quadrune in the notification area"
SectionEnd

; Setup run again, shown or silent (as updaters run it), keeps the player's choice: the
; section starts chosen when an earlier install made the shortcut. The options say otherwise;
; given both, /NOSTARTUP wins, since leaving something out is the safer reading.
Function .onInit
    SetShellVarContext current
    ${If} ${FileExists} "${STARTUP_SHORTCUT}"
        !insertmacro SelectSection ${SectionStartup}
    ${EndIf}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "${STARTUP_OPTION}" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionStartup}
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "${NO_STARTUP_OPTION}" $1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SectionStartup}
    ${EndIf}
FunctionEnd

; ---- uninstall ----
!macro RemoveGameFile NAME SOURCE
    Delete "$INSTDIR\${NAME}"
!macroend

Function un.onInit
    SetShellVarContext current
FunctionEnd

; Only the files the installer put in place go: the folder may hold the player's high
; scores, or be one the player chose that holds other things, so it is removed only
; when nothing else is left in it.
Section "Uninstall"
    Call un.CloseRunningGame
    !insertmacro ForEachGameFile RemoveGameFile
    Delete "${SHORTCUT}"
    Delete "${STARTUP_SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
SectionEnd

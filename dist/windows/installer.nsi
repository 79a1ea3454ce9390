; The Windows installer of Tarrowin Config (ombrel): for the current user (the default, no
; administrator rights, %LOCALAPPDATA%\Programs\ombrel) or, with /ALLUSERS or the first
; question's Yes, for all users (administrator, %ProgramFiles%\ombrel); a Start-menu entry and an
; uninstaller listed in Settings > Apps.
; scripts/windows makes it with:
;   makensis -DVERSION=1.2.0 -DSTAGE=<installed files> -DLIST=<install.list> -DICON=<ombrel.ico>
;            -DOUTFILE=<ombrel-1.2.0-setup.exe> installer.nsi
; LIST names the files of STAGE, one a line, relative to the install folder, then its folders
; (ending in \) deepest first. It is installed as install.list; the uninstaller deletes what it
; names, then uninstall.exe and the list, and removes folders only when they are empty: a file
; that was in the folder before and that this installer did not write stays. A file it did
; overwrite (same name) is the installer's from then on and goes with it.
; Exit codes besides NSIS's own (1 cancelled, 2 aborted): 3 the program runs from the install
; folder (nothing was changed), 4 all users asked for without administrator rights.
;
; A 64-bit installer for a 64-bit program: it also runs where no 32-bit support is installed
; (Wine without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Tarrowin Config"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ombrel"
!define LIST_NAME "install.list"
!define EXIT_RUNNING 3
!define EXIT_NOT_ADMIN 4

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; Not elevated by default: a per-user install needs no rights. An all-users install is started
; as administrator (or restarts itself so when asked interactively).
RequestExecutionLevel user
; No InstallDir: .onInit picks the folder of the chosen scope unless /D= gave one.
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "Quorvale"
VIAddVersionKey /LANG=1033 "LegalCopyright" "© Quorvale"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

Var AllUsers

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Quits with EXIT_NOT_ADMIN unless this process has administrator rights; run by hand, offers to
; start again as administrator.
!macro REQUIRE_ADMIN UN
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        !if "${UN}" == ""
            MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "Installing ${PRODUCT} for all users needs administrator rights.$\n$\nChoose OK to start again as administrator." /SD IDCANCEL IDCANCEL +2
            ExecShell "runas" "$EXEPATH" "/ALLUSERS"
        !else
            MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${PRODUCT} was installed for all users: removing it needs administrator rights.$\n$\nChoose OK to start again as administrator." /SD IDCANCEL IDCANCEL +2
            ExecShell "runas" "$INSTDIR\uninstall.exe"
        !endif
        SetErrorLevel ${EXIT_NOT_ADMIN}
        Quit
    ${EndIf}
!macroend

; Sets $1 to the name of a program of the install folder that runs (Windows will not open a
; running program's file for writing), or leaves it as it is.
!macro NOTE_IF_RUNNING NAME
    ${If} ${FileExists} "$INSTDIR\${NAME}"
        ClearErrors
        FileOpen $2 "$INSTDIR\${NAME}" a
        ${If} ${Errors}
            StrCpy $1 "${NAME}"
        ${Else}
            FileClose $2
        ${EndIf}
    ${EndIf}
!macroend

!macro SHARED_FUNCTIONS UN
; Nothing is replaced or removed under a running program: asks to close it, or, silently, quits
; with EXIT_RUNNING.
Function ${UN}RefuseWhileRunning
    retry:
    StrCpy $1 ""
    !insertmacro NOTE_IF_RUNNING "ombrel.exe"
    !insertmacro NOTE_IF_RUNNING "ombrel-cli.exe"
    ${If} $1 != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running from $INSTDIR ($1).$\n$\nClose it, then choose Retry." /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${EndIf}
FunctionEnd

; Deletes the files the list in the install folder names and the folders it names that are
; empty then, and the list. A line naming anything outside the install folder is skipped.
Function ${UN}RemoveListed
    ClearErrors
    FileOpen $0 "$INSTDIR\${LIST_NAME}" r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $0 $1
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        ; Without its line ending.
        ${Do}
            StrCpy $2 $1 1 -1
            ${If} $2 == "$\r"
            ${OrIf} $2 == "$\n"
                StrCpy $1 $1 -1
            ${Else}
                ${Break}
            ${EndIf}
        ${Loop}
        Push $1
        Call ${UN}IsInside
        Pop $3
        ${If} $3 == 1
            StrCpy $2 $1 1 -1
            ${If} $2 == "\"
                RMDir "$INSTDIR\$1"
            ${Else}
                Delete "$INSTDIR\$1"
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $0
    Delete "$INSTDIR\${LIST_NAME}"
FunctionEnd

; 1 if the path on the stack is relative and stays inside the folder (no drive, no leading \ or
; /, no ..), else 0.
Function ${UN}IsInside
    Exch $4
    Push $5
    Push $6
    StrCpy $6 1
    StrCpy $5 $4 1
    ${If} $4 == ""
    ${OrIf} $5 == "\"
    ${OrIf} $5 == "/"
        StrCpy $6 0
    ${EndIf}
    ${Do}
        StrCpy $5 $4 2
        ${If} $5 == ""
            ${Break}
        ${EndIf}
        ${If} $5 == ".."
            StrCpy $6 0
        ${EndIf}
        StrCpy $5 $4 1
        ${If} $5 == ":"
            StrCpy $6 0
        ${EndIf}
        StrCpy $4 $4 "" 1
    ${Loop}
    StrCpy $4 $6
    Pop $6
    Pop $5
    Exch $4
FunctionEnd
!macroend
!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

Function .onInit
    ${GetParameters} $R0
    StrCpy $AllUsers 0
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${ElseIfNot} ${Silent}
        ClearErrors
        ${GetOptions} $R0 "/CURRENTUSER" $R1
        ${If} ${Errors}
            MessageBox MB_YESNOCANCEL|MB_ICONQUESTION "Install ${PRODUCT} for all users of this computer? This needs administrator rights.$\n$\nChoose No to install it for you only." IDYES all IDNO current
            SetErrorLevel 1
            Quit
            all:
            StrCpy $AllUsers 1
            current:
        ${EndIf}
    ${EndIf}
    ${If} $AllUsers == 1
        !insertmacro REQUIRE_ADMIN ""
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
    ${If} $INSTDIR == ""
        ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${EndIf}
    ${If} $INSTDIR == ""
        ${If} $AllUsers == 1
            StrCpy $INSTDIR "$PROGRAMFILES64\ombrel"
        ${Else}
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs\ombrel"
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "${PRODUCT}"
    Call RefuseWhileRunning
    SetOutPath "$INSTDIR"
    ; An earlier install's files go first, so that what this version no longer ships goes too.
    Call RemoveListed
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; Listed once its files are in place: a list never names a file that was not written.
    File "/oname=${LIST_NAME}" "${LIST}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\ombrel.exe" "" "$INSTDIR\ombrel.exe" 0

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Quorvale"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ombrel.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; An all-users install is the one the machine's uninstall key names.
Function un.onInit
    SetShellVarContext all
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        !insertmacro REQUIRE_ADMIN "un."
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Call un.RefuseWhileRunning
    Call un.RemoveListed
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

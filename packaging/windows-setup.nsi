; The Windows setup program: puts the plug-in into the folders that hosts search,
; registers an uninstaller in Settings > Apps, and takes all of it away again.
; scripts/package.sh builds it with makensis and these definitions:
;   VERSION   the project's version, four numbers (1.3.0.1)
;   STAGE     the folder that holds what is packed:
;               licence.txt                        the licence the packages carry
;               VST3\quillmere.vst3\Contents\...   the bundle's Windows part
;               CLAP\quillmere.clap                the CLAP module
;   OUTFILE   the setup program to write
;
; The folders are the ones the plug-in standards fix for 64-bit hosts, so nothing
; here asks for another:
;   %COMMONPROGRAMFILES%\VST3\quillmere.vst3\   the VST3 bundle
;   %COMMONPROGRAMFILES%\CLAP\quillmere.clap    the CLAP module
;   %PROGRAMFILES%\quillmere\uninstall.exe      the uninstaller
; The VST3 and CLAP folders belong to every plug-in: setup creates them when they
; are missing and the uninstaller leaves them. The uninstaller deletes the files
; setup wrote, by name, and then each folder of the plug-in's own that is left
; empty; it never removes a folder with whatever is in it.
;
; Silent (/S), setup and uninstaller show no window, and their exit code tells the
; outcome: 0 when everything is in place (or gone), 2 when they stopped, with the
; reason in one line on the standard error (in a message box when not silent).

Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all
; A file that cannot be written stops setup; it is never left out.
AllowSkipFiles off

!include LogicLib.nsh
!include MUI2.nsh

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\quillmere"
!define PUBLISHER "Corvanel"
!define UNINSTALLER "$INSTDIR\uninstall.exe"
!define STOPPED 2

Name "quillmere ${VERSION}"
BrandingText "${PUBLISHER}"
OutFile "${OUTFILE}"
; The uninstaller's folder, fixed: .onInit sets it again over a /D= option.
InstallDir "$PROGRAMFILES64\quillmere"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 ProductName "quillmere"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=1033 FileDescription "Setup of quillmere, the Lumivarden notch filter example"
VIAddVersionKey /LANG=1033 LegalCopyright "Copyright 2026 ${PUBLISHER}"

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licence.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------
; What each format installs, written once for setup and uninstaller alike:
; FORMAT_FILES calls DO with each file's folder, its name and its path in STAGE;
; FORMAT_FOLDERS calls DO with each folder of the plug-in's own, deepest first
; (the order in which the uninstaller removes them), and FORMAT_SHARED is the
; folder it shares with other plug-ins.

!define VST3_SHARED "$COMMONFILES64\VST3"
!define VST3_BUNDLE "${VST3_SHARED}\quillmere.vst3"
!macro VST3_FILES DO
  !insertmacro ${DO} "${VST3_BUNDLE}\Contents\x86_64-win" "quillmere.vst3" "VST3\quillmere.vst3\Contents\x86_64-win\quillmere.vst3"
  !insertmacro ${DO} "${VST3_BUNDLE}\Contents\Resources" "moduleinfo.json" "VST3\quillmere.vst3\Contents\Resources\moduleinfo.json"
!macroend
!macro VST3_FOLDERS DO
  !insertmacro ${DO} "${VST3_BUNDLE}\Contents\x86_64-win"
  !insertmacro ${DO} "${VST3_BUNDLE}\Contents\Resources"
  !insertmacro ${DO} "${VST3_BUNDLE}\Contents"
  !insertmacro ${DO} "${VST3_BUNDLE}"
!macroend

!define CLAP_SHARED "$COMMONFILES64\CLAP"
!macro CLAP_FILES DO
  !insertmacro ${DO} "${CLAP_SHARED}" "quillmere.clap" "CLAP\quillmere.clap"
!macroend
!macro CLAP_FOLDERS DO
!macroend

; The uninstaller, which setup writes itself rather than take it from STAGE.
!define OWN_SHARED "$PROGRAMFILES64"
!macro OWN_FILES DO
  !insertmacro ${DO} "$INSTDIR" "uninstall.exe" "-"
!macroend
!macro OWN_FOLDERS DO
  !insertmacro ${DO} "$INSTDIR"
!macroend

; ---------------------------------------------------------------------------
; Stopping with one message, in setup and uninstaller: the message in $R9.

!macro STOP_FUNCTIONS UN
  ; Tells $R9 and ends the program with the exit code STOPPED. Silent, the line
  ; goes to the standard error of whoever ran it (where deployment tools collect
  ; it), if it has one.
  Function ${UN}Stop
    MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
    ${If} ${Silent}
      System::Call 'kernel32::GetStdHandle(i -12) p .r0'
      ${If} $0 P<> 0
      ${AndIf} $0 P<> -1
        FileWrite $0 "$R9$\r$\n"
      ${EndIf}
    ${EndIf}
    SetErrorLevel ${STOPPED}
    Quit
  FunctionEnd

  ; Both change folders that only administrators may change.
  Function ${UN}RequireAdministrator
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      StrCpy $R9 "quillmere: run setup and uninstaller as an administrator (this account is $0)."
      Call ${UN}Stop
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro STOP_FUNCTIONS ""
!insertmacro STOP_FUNCTIONS "un."

Function .onInit
  Call RequireAdministrator
  SetRegView 64
  StrCpy $INSTDIR "$PROGRAMFILES64\quillmere"
FunctionEnd

Function un.onInit
  Call un.RequireAdministrator
  SetRegView 64
  StrCpy $INSTDIR "$PROGRAMFILES64\quillmere"
FunctionEnd

; ---------------------------------------------------------------------------
; Setup. Before it writes anything, it checks that nothing stands where a chosen
; format's files and folders go (a user's leftover file named like the bundle,
; a folder named like a module): such a thing is the user's, so setup stops and
; names it rather than replace it or install half.

!macro CHECK_FOLDER FOLDER
  ${If} ${FileExists} "${FOLDER}"
  ${AndIfNot} ${FileExists} "${FOLDER}\*.*"
    StrCpy $R9 "quillmere cannot be installed: ${FOLDER} is a file, where setup puts a folder of that name. Move the file away, then run setup again."
    Call Stop
  ${EndIf}
!macroend
!macro CHECK_FILE FOLDER NAME SOURCE
  ${If} ${FileExists} "${FOLDER}\${NAME}\*.*"
    StrCpy $R9 "quillmere cannot be installed: ${FOLDER}\${NAME} is a folder, where setup puts a file of that name. Move the folder away, then run setup again."
    Call Stop
  ${EndIf}
!macroend
!macro CHECK_PLACES FORMAT SHARED
  !insertmacro CHECK_FOLDER "${SHARED}"
  !insertmacro ${FORMAT}_FOLDERS CHECK_FOLDER
  !insertmacro ${FORMAT}_FILES CHECK_FILE
!macroend
!macro INSTALL_FILE FOLDER NAME SOURCE
  SetOutPath "${FOLDER}"
  File "${STAGE}\${SOURCE}"
!macroend

Section "-Check the places"
  Call CheckPlaces
SectionEnd

; Each format writes its module first: a module that a running host has loaded
; cannot be replaced, and setup stops there, before the rest of the format.
Section "VST3" SectionVST3
  !insertmacro VST3_FILES INSTALL_FILE
SectionEnd

Section "CLAP" SectionCLAP
  !insertmacro CLAP_FILES INSTALL_FILE
SectionEnd

; The uninstaller and its entry, last, once every file is in place. Each format
; installed now or by an earlier setup is marked in the entry (VST3 and CLAP,
; DWORD 1), so that the uninstaller removes the files of those and of no other.
Section "-Register"
  SetOutPath "$INSTDIR"
  WriteUninstaller "${UNINSTALLER}"
  ${If} ${SectionIsSelected} ${SectionVST3}
    WriteRegDWORD HKLM "${KEY}" "VST3" 1
  ${EndIf}
  ${If} ${SectionIsSelected} ${SectionCLAP}
    WriteRegDWORD HKLM "${KEY}" "CLAP" 1
  ${EndIf}
  WriteRegStr HKLM "${KEY}" "DisplayName" "quillmere (Lumivarden notch filter example)"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "${UNINSTALLER}"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"${UNINSTALLER}"'
  ; The quiet command must end when everything is gone, with an exit code that
  ; tells: the uninstaller runs in place (_?=, which takes the rest of its command
  ; line as the folder), and the command interpreter deletes it and its folder
  ; after it has done the rest (&& goes no further once a step fails).
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$SYSDIR\cmd.exe" /d /s /c ""${UNINSTALLER}" /S _?=$INSTDIR&& del "${UNINSTALLER}" && rmdir "$INSTDIR""'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
  Call InstalledSize
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" $0
SectionEnd

; Checks every chosen format's places, then setup's own.
Function CheckPlaces
  ${If} ${SectionIsSelected} ${SectionVST3}
    !insertmacro CHECK_PLACES VST3 "${VST3_SHARED}"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SectionCLAP}
    !insertmacro CHECK_PLACES CLAP "${CLAP_SHARED}"
  ${EndIf}
  !insertmacro CHECK_PLACES OWN "${OWN_SHARED}"
FunctionEnd

; $0: the KiB of every format the entry marks, and of the uninstaller.
Function InstalledSize
  StrCpy $0 0
  ReadRegDWORD $1 HKLM "${KEY}" "VST3"
  ${If} $1 = 1
    SectionGetSize ${SectionVST3} $2
    IntOp $0 $0 + $2
  ${EndIf}
  ReadRegDWORD $1 HKLM "${KEY}" "CLAP"
  ${If} $1 = 1
    SectionGetSize ${SectionCLAP} $2
    IntOp $0 $0 + $2
  ${EndIf}
  FileOpen $1 "${UNINSTALLER}" r
  FileSeek $1 0 END $2
  FileClose $1
  IntOp $2 $2 + 1023
  IntOp $2 $2 / 1024
  IntOp $0 $0 + $2
FunctionEnd

; ---------------------------------------------------------------------------
; The uninstaller. It deletes the files of each format the entry marks, then the
; folders of the plug-in's own that are left empty; a file it cannot delete (a
; module a running host holds) stops it with the entry kept, so that it can run
; again once the host is closed. The entry goes last.

!macro DELETE_FILE FOLDER NAME SOURCE
  Delete "${FOLDER}\${NAME}"
  ${If} ${FileExists} "${FOLDER}\${NAME}"
    StrCpy $R9 "quillmere could not be uninstalled: ${FOLDER}\${NAME} cannot be deleted. Close every program that uses the plug-in, then uninstall again."
    Call un.Stop
  ${EndIf}
!macroend
; RMDir without /r removes a folder only when it is empty.
!macro REMOVE_FOLDER FOLDER
  RMDir "${FOLDER}"
!macroend

!macro UNINSTALL_FORMAT FORMAT
  ReadRegDWORD $0 HKLM "${KEY}" "${FORMAT}"
  ${If} $0 = 1
    !insertmacro ${FORMAT}_FILES DELETE_FILE
    !insertmacro ${FORMAT}_FOLDERS REMOVE_FOLDER
  ${EndIf}
!macroend

Section "Uninstall"
  ; Out of every folder about to go.
  SetOutPath "$TEMP"
  !insertmacro UNINSTALL_FORMAT VST3
  !insertmacro UNINSTALL_FORMAT CLAP
  Call un.RemoveSelf
  DeleteRegKey HKLM "${KEY}"
SectionEnd

; A program's file cannot be deleted while it runs. Run as Settings > Apps runs
; it, the uninstaller first copies itself into a folder of its own in the
; temporary folder and runs from there, so it deletes its file here. Run in
; place (_?=, as the quiet uninstall command does, to end when the work is done),
; it leaves its own file and folder to the command that ran it.
Function un.RemoveSelf
  ${If} $EXEPATH != "${UNINSTALLER}"
    Delete "${UNINSTALLER}"
    RMDir "$INSTDIR"
  ${EndIf}
FunctionEnd

; The Windows installer of the Quillmoor archiver (64-bit Windows):
;   makensis -DVERSION=1.0.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> zorbex.nsi
; STAGE holds the files to install.  ZRBX64c.exe, ZORBEX.INI, ZRBXSFXM.DAT
; and en-zrbx.chm are always there; the graphical program ZRBX64.exe and the
; reconstruction utility ZRBXRU32.exe are installed when the stage has them
; (with the graphical program come its Start menu entry and the .vyk file
; type).
;
; Installs into Program Files for every user: the Start menu folder, the
; .vyk file type opening in ZRBX64.exe with the archive shown, optionally
; the installation folder on the system PATH (added to what is there, never
; replacing it; /ADDTOPATH selects it in a silent install), and an
; uninstaller registered under Apps.  The uninstaller removes what the
; installer made and leaves the user's files: a configuration file changed
; since installation (settings saved in ZORBEX.INI) and anything else in
; the folder stay.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "WinMessages.nsh"

!ifndef VERSION
  !define VERSION "1.0.0"
!endif
!define PRODUCT "Quillmoor archiver"
!define PUBLISHER "Quillmoor archiver team"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorbex"
!define PRODUCT_KEY "Software\Zorbex"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define FILE_TYPE "Zorbex.Archive"
!define START_MENU "$SMPROGRAMS\${PRODUCT}"
; The longest PATH, with the installation folder added, that the
; installer's strings hold whole.
!define /math PATH_LIMIT ${NSIS_MAX_STRLEN} - 2

!if /FileExists "${STAGE}\ZRBX64.exe"
  !define HAVE_GRAPHICAL
!endif
!if /FileExists "${STAGE}\ZRBXRU32.exe"
  !define HAVE_UTILITY
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zorbex"
InstallDirRegKey HKLM "${PRODUCT_KEY}" "InstallFolder"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef HAVE_GRAPHICAL
  !define MUI_FINISHPAGE_RUN "$INSTDIR\ZRBX64.exe"
!endif
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\en-zrbx.chm"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the user manual"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var PathText

Section "${PRODUCT} (required)" SectionProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\ZRBX64c.exe"
  File "${STAGE}\ZRBXSFXM.DAT"
  File "${STAGE}\en-zrbx.chm"
!ifdef HAVE_GRAPHICAL
  File "${STAGE}\ZRBX64.exe"
!endif
!ifdef HAVE_UTILITY
  File "${STAGE}\ZRBXRU32.exe"
!endif
  ; The configuration file holds what the user saved: one that is there
  ; already stays, and only a file the installer wrote is removed again
  ; (while unchanged: its time is noted for the uninstaller).
  ${If} ${FileExists} "$INSTDIR\ZORBEX.INI"
    DetailPrint "Keeping the configuration file $INSTDIR\ZORBEX.INI"
  ${Else}
    File "${STAGE}\ZORBEX.INI"
    GetFileTime "$INSTDIR\ZORBEX.INI" $0 $1
    WriteRegStr HKLM "${PRODUCT_KEY}" "ConfigurationTime" "$0:$1"
  ${EndIf}
  WriteRegStr HKLM "${PRODUCT_KEY}" "InstallFolder" "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\en-zrbx.chm"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  CreateDirectory "${START_MENU}"
  CreateShortcut "${START_MENU}\User manual.lnk" "$INSTDIR\en-zrbx.chm"
  CreateShortcut "${START_MENU}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
!ifdef HAVE_GRAPHICAL
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ZRBX64.exe,0"
  CreateShortcut "${START_MENU}\${PRODUCT}.lnk" "$INSTDIR\ZRBX64.exe"
  ; .vyk files open in the graphical program with the archive shown.
  WriteRegStr HKLM "Software\Classes\.vyk" "" "${FILE_TYPE}"
  WriteRegStr HKLM "Software\Classes\.vyk" "Content Type" "application/x-vyk"
  WriteRegStr HKLM "Software\Classes\${FILE_TYPE}" "" "VYK archive"
  WriteRegStr HKLM "Software\Classes\${FILE_TYPE}\DefaultIcon" "" "$INSTDIR\ZRBX64.exe,0"
  WriteRegStr HKLM "Software\Classes\${FILE_TYPE}\shell\open\command" "" '"$INSTDIR\ZRBX64.exe" "%1" /l'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!endif
SectionEnd

Section /o "Console programs on the PATH" SectionPath
  Call AddToPath
SectionEnd

LangString DESC_SectionProgram ${LANG_ENGLISH} "The archiver, its self-extractor library, the configuration file and the user manual."
LangString DESC_SectionPath ${LANG_ENGLISH} "Adds the installation folder to the system PATH (keeping what is there), so that ZRBX64c works in every command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} $(DESC_SectionProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} $(DESC_SectionPath)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; The system PATH is read and written back whole, so a value that the
; installer's strings cannot hold whole is never written: it is left as it
; is and the user told.
!macro ReadSystemPath Result Fits
  ClearErrors
  ReadRegStr ${Result} HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $R9 ${Result}
  StrLen $R8 "$INSTDIR"
  IntOp $R9 $R9 + $R8
  ${If} ${Errors}
  ${OrIf} $R9 >= ${PATH_LIMIT}
    StrCpy ${Fits} 0
  ${Else}
    StrCpy ${Fits} 1
  ${EndIf}
!macroend

Function AddToPath
  !insertmacro ReadSystemPath $PathText $0
  ${If} $0 == 0
    DetailPrint "The system PATH is too long to change safely; it was left as it is."
    MessageBox MB_OK|MB_ICONEXCLAMATION "The system PATH is too long to be changed safely and was left as it is. Add $INSTDIR to it yourself to run ZRBX64c in every command prompt." /SD IDOK
    Return
  ${EndIf}
  Push $PathText
  Call PathWithoutFolder
  Pop $1
  ${If} $1 != $PathText
    DetailPrint "$INSTDIR is on the PATH already."
    Return
  ${EndIf}
  ${If} $PathText == ""
    StrCpy $PathText "$INSTDIR"
  ${Else}
    StrCpy $1 $PathText 1 -1
    ${If} $1 == ";"
      StrCpy $PathText "$PathText$INSTDIR"
    ${Else}
      StrCpy $PathText "$PathText;$INSTDIR"
    ${EndIf}
  ${EndIf}
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $PathText
  WriteRegDWORD HKLM "${PRODUCT_KEY}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

; Removes every entry that names the installation folder (with or without a
; final backslash, in any letter case) from the ;-separated text on the
; stack; every other entry stays as it was, empty ones included.
!macro PathWithoutFolderBody
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $1 ""
  StrCpy $4 0
  ${Do}
    StrCpy $2 0
    ${Do}
      StrCpy $3 $0 1 $2
      ${IfThen} $3 == ";" ${|} ${ExitDo} ${|}
      ${IfThen} $3 == "" ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $3 $0 $2
    ${If} $3 != "$INSTDIR"
    ${AndIf} $3 != "$INSTDIR\"
      ${If} $4 == 1
        StrCpy $1 "$1;$3"
      ${Else}
        StrCpy $1 $3
        StrCpy $4 1
      ${EndIf}
    ${EndIf}
    StrCpy $3 $0 1 $2
    ${IfThen} $3 == "" ${|} ${ExitDo} ${|}
    IntOp $2 $2 + 1
    StrCpy $0 $0 "" $2
    ${If} $0 == ""
    ${AndIf} $4 == 1
      StrCpy $1 "$1;"
    ${EndIf}
    ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
  ${Loop}
  StrCpy $0 $1
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
!macroend
Function PathWithoutFolder
  !insertmacro PathWithoutFolderBody
FunctionEnd
Function un.PathWithoutFolder
  !insertmacro PathWithoutFolderBody
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The PATH entry, when the installer added it.
  ReadRegDWORD $0 HKLM "${PRODUCT_KEY}" "AddedToPath"
  ${If} $0 == 1
    !insertmacro ReadSystemPath $PathText $0
    ${If} $0 == 1
      Push $PathText
      Call un.PathWithoutFolder
      Pop $1
      ${If} $1 != $PathText
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $1
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
      ${EndIf}
    ${Else}
      DetailPrint "The system PATH is too long to change safely: remove $INSTDIR from it yourself."
    ${EndIf}
  ${EndIf}

  ; The file type, unless another program has taken .vyk over since.
  ReadRegStr $0 HKLM "Software\Classes\.vyk" ""
  ${If} $0 == "${FILE_TYPE}"
    DeleteRegKey HKLM "Software\Classes\.vyk"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\${FILE_TYPE}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "${START_MENU}\${PRODUCT}.lnk"
  Delete "${START_MENU}\User manual.lnk"
  Delete "${START_MENU}\Uninstall ${PRODUCT}.lnk"
  RMDir "${START_MENU}"

  Delete "$INSTDIR\ZRBX64c.exe"
  Delete "$INSTDIR\ZRBX64.exe"
  Delete "$INSTDIR\ZRBXRU32.exe"
  Delete "$INSTDIR\ZRBXSFXM.DAT"
  Delete "$INSTDIR\en-zrbx.chm"
  ; The configuration file only while it is the one the installer wrote.
  ReadRegStr $0 HKLM "${PRODUCT_KEY}" "ConfigurationTime"
  ClearErrors
  GetFileTime "$INSTDIR\ZORBEX.INI" $1 $2
  ${IfNot} ${Errors}
    ${If} $0 == "$1:$2"
      Delete "$INSTDIR\ZORBEX.INI"
    ${Else}
      DetailPrint "Keeping the changed configuration file $INSTDIR\ZORBEX.INI"
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing of the user's is left in it.
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
SectionEnd

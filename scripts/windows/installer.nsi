; The Windows installer of the program: for the one user who runs it, without administrator
; rights, into %LOCALAPPDATA%\Programs\Avans. It installs every file of the Windows program
; folder, a Start-menu shortcut to the program and an entry in the user's list of installed
; programs; its uninstaller removes the program's files and, only when the user says so, the
; data the program keeps beside itself (the store of reports and receipts, the receipts'
; photos, the settings). Anything else in the folder stays.
;
; Built by installer.py, which defines
;   DIST      the program folder to install (every file of it)
;   FILES     an include file it generates from DIST: the macros INSTALL_FILES and REMOVE_FILES
;   SOURCE    the top of the source tree (LICENSE and NOTICES are shipped too)
;   OUTFILE   the installer to write
;   VERSION   the version shown in the list of installed programs
;
; The uninstaller's switches: /S removes silently and keeps the user's data; /REMOVEDATA
; removes the data too without asking (with or without /S).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include ${FILES}

!define PRODUCT "Авансовые отчёты"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Avans"
!define SETTINGS_KEY "Software\Avans"

; In guillemets, the name reads right in the stock Russian texts ("мастер установки «...»").
Name "«${PRODUCT}»"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Avans"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Программа будет установлена для вас, в вашу папку программ: права администратора не нужны.$\r$\n$\r$\nЕсли программа уже установлена, её файлы будут обновлены, а ваши отчёты, чеки и настройки останутся.$\r$\n$\r$\nНажмите «Далее» для продолжения."
!define MUI_LICENSEPAGE_BUTTON "Далее >"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Программа свободная: её можно использовать, изучать, изменять и распространять на условиях этой лицензии."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\avans.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить программу"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

; A running program's file cannot be replaced or removed: ask the user to close its window first
; (in a silent run, give up, leaving everything as it was).
!macro WAIT_UNTIL_THE_PROGRAM_IS_CLOSED
  ${If} ${FileExists} "$INSTDIR\avans.exe"
    ${Do}
      ClearErrors
      FileOpen $0 "$INSTDIR\avans.exe" a
      ${IfNot} ${Errors}
        FileClose $0
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Программа «${PRODUCT}» сейчас открыта. Закройте её окно и нажмите «Повтор»." \
        /SD IDCANCEL IDRETRY +2
      Abort
    ${Loop}
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Section "Программа" SecProgram
  SectionIn RO
  !insertmacro WAIT_UNTIL_THE_PROGRAM_IS_CLOSED
  !insertmacro INSTALL_FILES
  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${SOURCE}\LICENSE"
  File "/oname=NOTICES.txt" "${SOURCE}\NOTICES"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\avans.exe" "" "$INSTDIR\avans.exe" 0 \
    SW_SHOWNORMAL "" "${PRODUCT}"

  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\avans.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The data the program writes beside itself: the store with its write-ahead log, the settings,
; the scratch folder of intakes and the receipts' photos, and half-written files of a killed run.
Function un.RemoveUserData
  Delete "$INSTDIR\receipts.db"
  Delete "$INSTDIR\receipts.db-wal"
  Delete "$INSTDIR\receipts.db-shm"
  Delete "$INSTDIR\receipts.db-journal"
  Delete "$INSTDIR\ai_settings.json"
  Delete "$INSTDIR\.*.tmp"
  RMDir /r "$INSTDIR\uploads"
  RMDir /r "$INSTDIR\receipt_images"
FunctionEnd

Section "Uninstall"
  !insertmacro WAIT_UNTIL_THE_PROGRAM_IS_CLOSED
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${If} ${Errors}
    ; Asked only when there is data to lose; a silent uninstall answers "no".
    ${If} ${FileExists} "$INSTDIR\receipts.db"
    ${OrIf} ${FileExists} "$INSTDIR\ai_settings.json"
    ${OrIf} ${FileExists} "$INSTDIR\receipt_images\*.*"
      MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
        "Удалить также ваши данные: авансовые отчёты и чеки, фотографии чеков и настройки программы?$\n$\nЕсли ответить «Нет», они останутся в папке $INSTDIR и будут открыты снова, если установить программу ещё раз." \
        /SD IDNO IDNO keep
    ${EndIf}
  ${EndIf}
  Call un.RemoveUserData
  keep:

  !insertmacro REMOVE_FILES
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: what the user keeps or put there stays.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd

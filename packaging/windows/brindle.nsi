; Brindle's Windows installer (scripts/package-windows.sh builds it with makensis):
; Brindle.vst3 into the shared VST3 folder where hosts look, the standalone and the renderer into
; Program Files\Brindle, a Start-menu entry, and an uninstaller registered with Windows.
; Defined on the command line: VERSION, ARTEFACTS (the build's Brindle_artefacts/Release), OUTFILE.
; A 64-bit installer: Brindle is x64 only, and Wine without its 32-bit part runs it too.
Target amd64-unicode
!include "x64.nsh"
!include "LogicLib.nsh"

Name "Brindle ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\Brindle"
SetCompressor /SOLID lzma
BrandingText "Brindle ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brindle"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "Brindle needs 64-bit Windows."
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Brindle"
    SetShellVarContext all

    RMDir /r "$COMMONFILES64\VST3\Brindle.vst3"
    SetOutPath "$COMMONFILES64\VST3\Brindle.vst3"
    File /r "${ARTEFACTS}/VST3/Brindle.vst3/*"

    SetOutPath "$INSTDIR"
    File "${ARTEFACTS}/Standalone/Brindle.exe"
    File "${ARTEFACTS}/brindle-render.exe"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortcut "$SMPROGRAMS\Brindle.lnk" "$INSTDIR\Brindle.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brindle"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tallowick Development"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brindle.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all

    RMDir /r "$COMMONFILES64\VST3\Brindle.vst3"
    Delete "$INSTDIR\Brindle.exe"
    Delete "$INSTDIR\brindle-render.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Brindle.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
